// SPDX-License-Identifier: MIT
#include "vxTagNames.h"

#include "rtl/NameCompare.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>

namespace exif {

namespace {

// One row of a name table; Name views a literal, so views of it stay valid for the whole run.
struct TTagName {
  uint16_t Tag;
  std::string_view Name;
};

// Sorted by tag for binary search.
constexpr TTagName MainTags[] = {
    {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"},
    {0x0103, "Compression"},
    {0x0106, "PhotometricInterpretation"},
    {0x010E, "ImageDescription"},
    {0x010F, "Make"},
    {0x0110, "Model"},
    {0x0111, "StripOffsets"},
    {0x0112, "Orientation"},
    {0x0115, "SamplesPerPixel"},
    {0x0116, "RowsPerStrip"},
    {0x0117, "StripByteCounts"},
    {0x011A, "XResolution"},
    {0x011B, "YResolution"},
    {0x011C, "PlanarConfiguration"},
    {0x0128, "ResolutionUnit"},
    {0x012D, "TransferFunction"},
    {0x0131, "Software"},
    {0x0132, "DateTime"},
    {0x013B, "Artist"},
    {0x013E, "WhitePoint"},
    {0x013F, "PrimaryChromaticities"},
    {0x0201, "JPEGInterchangeFormat"},
    {0x0202, "JPEGInterchangeFormatLength"},
    {0x0211, "YCbCrCoefficients"},
    {0x0212, "YCbCrSubSampling"},
    {0x0213, "YCbCrPositioning"},
    {0x0214, "ReferenceBlackWhite"},
    {0x8298, "Copyright"},
    {0x829A, "ExposureTime"},
    {0x829D, "FNumber"},
    {0x8769, "Exif IFD"},
    {0x8822, "ExposureProgram"},
    {0x8824, "SpectralSensitivity"},
    {0x8825, "GPS Info Pointer"},
    {0x8827, "ISOSpeedRatings"},
    {0x8828, "OECF"},
    {0x8830, "SensitivityType"},
    {0x8831, "StandardOutputSensitivity"},
    {0x8832, "RecommendedExposureIndex"},
    {0x8833, "ISOSpeed"},
    {0x8834, "ISOSpeedLatitudeyyy"},
    {0x8835, "ISOSpeedLatitudezzz"},
    {0x9000, "ExifVersion"},
    {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"},
    {0x9010, "OffsetTime"},
    {0x9011, "OffsetTimeOriginal"},
    {0x9012, "OffsetTimeDigitized"},
    {0x9101, "ComponentsConfiguration"},
    {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue"},
    {0x9202, "ApertureValue"},
    {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"},
    {0x9205, "MaxApertureValue"},
    {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"},
    {0x9208, "LightSource"},
    {0x9209, "Flash"},
    {0x920A, "FocalLength"},
    {0x9214, "SubjectArea"},
    {0x927C, "MakerNote"},
    {0x9286, "UserComment"},
    {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"},
    {0x9400, "Temperature"},
    {0x9401, "Humidity"},
    {0x9402, "Pressure"},
    {0x9403, "WaterDepth"},
    {0x9404, "Acceleration"},
    {0x9405, "CameraElevationAngle"},
    {0xA000, "FlashPixVersion"},
    {0xA001, "ColorSpace"},
    {0xA002, "PixelXDimension"},
    {0xA003, "PixelYDimension"},
    {0xA004, "RelatedSoundFile"},
    {0xA005, "Interoperability IFD Pointer"},
    {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FicalPlaneResolutionUnit"}, // spelt so on purpose: scripts match the listing
    {0xA214, "SubjectLocation"},
    {0xA215, "ExposureIndex"},
    {0xA217, "SensingMethod"},
    {0xA300, "FileSource"},
    {0xA301, "SceneType"},
    {0xA302, "CFAPattern"},
    {0xA401, "CustomRendered"},
    {0xA402, "ExposureMode"},
    {0xA403, "WhiteBalance"},
    {0xA404, "DigitalZoomRatio"},
    {0xA405, "FocalLengthIn35mmFilm"},
    {0xA406, "SceneCaptureType"},
    {0xA407, "GainControl"},
    {0xA408, "Contrast"},
    {0xA409, "Saturation"},
    {0xA40A, "Sharpness"},
    {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange"},
    {0xA420, "ImageUniqueID"},
    {0xA430, "CameraOwnerName"},
    {0xA431, "BodySerialNumber"},
    {0xA432, "LensSpecification"},
    {0xA433, "LensMake"},
    {0xA434, "LensModel"},
    {0xA435, "LensSerialNumber"},
    {0xA460, "CompositeImage"},
    {0xA461, "SourceImageNumberOfCompositeImage"},
    {0xA462, "SourceExposureTimesOfCompositeImage"},
    {0xA500, "Gamma"},
};

// Same strict order as MainTags; FindTag relies on it for every kind.
constexpr TTagName GPSTags[] = {
    {0x0000, "GPSVersionID"},       {0x0001, "GPSLatitudeRef"},
    {0x0002, "GPSLatitude"},        {0x0003, "GPSLongitudeRef"},
    {0x0004, "GPSLongitude"},       {0x0005, "GPSAltitudeRef"},
    {0x0006, "GPSAltitude"},        {0x0007, "GPSTimeStamp"},
    {0x0008, "GPSSatellites"},      {0x0009, "GPSStatus"},
    {0x000A, "GPSMeasureMode"},     {0x000B, "GPSDOP"},
    {0x000C, "GPSSpeedRef"},        {0x000D, "GPSSpeed"},
    {0x000E, "GPSTrackRef"},        {0x000F, "GPSTrack"},
    {0x0010, "GPSImgDirectionRef"}, {0x0011, "GPSImgDirection"},
    {0x0012, "GPSMapDatum"},        {0x0013, "GPSDestLatitudeRef"},
    {0x0014, "GPSDestLatitude"},    {0x0015, "GPSDestLongitudeRef"},
    {0x0016, "GPSDestLongitude"},   {0x0017, "GPSDestBearingRef"},
    {0x0018, "GPSDestBearing"},     {0x0019, "GPSDestDistanceRef"},
    {0x001A, "GPSDestDistance"},    {0x001B, "GPSProcessingMethod"},
    {0x001C, "GPSAreaInformation"}, {0x001D, "GPSDateStamp"},
    {0x001E, "GPSDifferential"},    {0x001F, "GPSHPositioningError"},
};

constexpr TTagName InteroperabilityTags[] = {
    {0x0001, "InteroperabilityIndex"},  {0x0002, "InteroperabilityVersion"},
    {0x1000, "RelatedImageFileFormat"}, {0x1001, "RelatedImageWidth"},
    {0x1002, "RelatedImageLength"},
};

// Strictly increasing tags also rule out a duplicate tag, so lower_bound's hit is the only entry
// for that tag.
template <size_t N> constexpr bool IsSorted(const TTagName (&Table)[N]) {
  for (size_t I = 1; I < N; ++I)
    if (Table[I - 1].Tag >= Table[I].Tag)
      return false;
  return true;
}
// The counts pin each table's size, so adding or removing a row means changing its count here too.
static_assert(std::size(MainTags) == 114 && IsSorted(MainTags));
static_assert(std::size(GPSTags) == 32 && IsSorted(GPSTags));
static_assert(std::size(InteroperabilityTags) == 5 && IsSorted(InteroperabilityTags));

// The main directories and the Exif directory share one table.
std::span<const TTagName> TableOf(TDirectoryKind Kind) {
  switch (Kind) {
  case TDirectoryKind::Main:
  case TDirectoryKind::Exif:
    return MainTags;
  case TDirectoryKind::GPS:
    return GPSTags;
  case TDirectoryKind::Interoperability:
    return InteroperabilityTags;
  }
  // Reached only for a value outside the four enumerators; the empty span makes FindTag miss, so
  // TagNameView falls back to "Tag XXXX".
  return {}; // a kind without a table
}

std::string_view FindTag(TDirectoryKind Kind, uint16_t Tag) {
  const std::span<const TTagName> Table = TableOf(Kind);
  // lower_bound yields the first entry whose tag is not below Tag. Example: GPS tag 0x0020 is
  // above every row, so It is the end and the result is empty.
  const auto* It = std::lower_bound(Table.data(), Table.data() + Table.size(), Tag,
                                    [](const TTagName& E, uint16_t T) { return E.Tag < T; });
  // An empty view means "no name": table names are never empty, so callers test empty().
  return (It != Table.data() + Table.size() && It->Tag == Tag) ? It->Name : std::string_view();
}

// The tag a "Tag XXXX" name gives, whatever the case of its letters.
std::optional<uint16_t> UnknownTagOf(std::string_view Name) {
  constexpr std::string_view Unknown = "Tag ";
  // Only exactly eight characters pass, so "Tag 10F" or "Tag 0010F" are rejected before any digits
  // are parsed.
  if (Name.size() != Unknown.size() + 4 || !rtl::SameName(Name.substr(0, Unknown.size()), Unknown))
    return std::nullopt;
  uint16_t Tag = 0;
  const std::string_view Digits = Name.substr(Unknown.size());
  // Base 16 accepts both letter cases, and four digits always fit in uint16_t. The End check
  // rejects a partial parse such as "Tag 0x1F", which stops after the "0".
  const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Tag, 16);
  if (Error != std::errc() || End != Digits.data() + Digits.size())
    return std::nullopt;
  return Tag;
}

// Upper-case digits, so every built name reads like "Tag 9A0B", whatever case a user typed.
constexpr char HexDigits[] = "0123456789ABCDEF";

} // namespace

std::string_view TagNameView(TDirectoryKind Kind, uint16_t Tag, TTagNameBuffer& Buffer) {
  if (const std::string_view Name = FindTag(Kind, Tag); !Name.empty())
    return Name;
  // The eight characters fill Buffer exactly with no terminator. The returned view points into
  // Buffer and is valid only while the caller's Buffer lives and is not refilled.
  Buffer = {'T',
            'a',
            'g',
            ' ',
            HexDigits[Tag >> 12],
            HexDigits[(Tag >> 8) & 0xF],
            HexDigits[(Tag >> 4) & 0xF],
            HexDigits[Tag & 0xF]};
  return {Buffer.data(), Buffer.size()};
}

std::string TagName(TDirectoryKind Kind, uint16_t Tag) {
  // Copying into a std::string lets the result outlive this local buffer.
  TTagNameBuffer Buffer{};
  return std::string(TagNameView(Kind, Tag, Buffer));
}

std::vector<std::string_view> KnownTagNames() {
  std::vector<std::string_view> Names;
  using TTable = std::span<const TTagName>;
  // Tables are taken in the order Main, GPS, Interoperability. A name already listed is skipped by
  // an exact, case-sensitive match, a linear search per entry.
  for (const TTable Table : {TTable(MainTags), TTable(GPSTags), TTable(InteroperabilityTags)})
    for (const TTagName& T : Table)
      if (std::find(Names.begin(), Names.end(), T.Name) == Names.end())
        Names.emplace_back(T.Name);
  return Names;
}

bool IsTagName(std::string_view Name) {
  // Any well-formed "Tag XXXX" counts, even for a tag that a table names.
  if (UnknownTagOf(Name))
    return true;
  // Rebuilds the full name list on every call; the comparison below uses SameName, so it ignores
  // case, unlike the de-duplication in KnownTagNames.
  const std::vector<std::string_view> Names = KnownTagNames();
  return std::any_of(Names.begin(), Names.end(), [&](std::string_view N) { return rtl::SameName(N, Name); });
}

std::vector<uint16_t> TagsNamed(TDirectoryKind Kind, std::string_view Name) {
  std::vector<uint16_t> Tags;
  // Main and Exif share a table, so a name such as "Make" yields 0x010F for either kind.
  for (const TTagName& T : TableOf(Kind))
    if (rtl::SameName(T.Name, Name))
      Tags.push_back(T.Tag);
  TTagNameBuffer Buffer{};
  // The round trip through TagNameView adds the tag only when this kind's table has no name for
  // it. Example: "Tag 010F" adds nothing for Main, where 0x010F shows as "Make", but adds 0x010F
  // for GPS.
  if (const std::optional<uint16_t> Tag = UnknownTagOf(Name);
      Tag && rtl::SameName(TagNameView(Kind, *Tag, Buffer), Name))
    Tags.push_back(*Tag);
  return Tags;
}

} // namespace exif
