# SPDX-License-Identifier: MIT
# bash completion for snapstamp: the options, and tag names after --date.
# Installed as share/bash-completion/completions/snapstamp.

_snapstamp_date_tags="
  ImageWidth ImageLength BitsPerSample Compression PhotometricInterpretation ImageDescription
  Make Model StripOffsets Orientation SamplesPerPixel RowsPerStrip StripByteCounts XResolution
  YResolution PlanarConfiguration ResolutionUnit TransferFunction Software DateTime Artist
  WhitePoint PrimaryChromaticities JPEGInterchangeFormat JPEGInterchangeFormatLength
  YCbCrCoefficients YCbCrSubSampling YCbCrPositioning ReferenceBlackWhite Copyright ExposureTime
  FNumber ExposureProgram SpectralSensitivity ISOSpeedRatings OECF ExifVersion DateTimeOriginal
  DateTimeDigitized ComponentsConfiguration CompressedBitsPerPixel ShutterSpeedValue
  ApertureValue BrightnessValue ExposureBiasValue MaxApertureValue SubjectDistance MeteringMode
  LightSource Flash FocalLength MakerNote UserComment SubSecTime SubSecTimeOriginal
  SubSecTimeDigitized FlashPixVersion ColorSpace PixelXDimension PixelYDimension FlashEnergy
  SpatialFrequencyResponse FocalPlaneXResolution FocalPlaneYResolution FicalPlaneResolutionUnit
  SubjectLocation ExposureIndex SensingMethod FileSource SceneType CFAPattern GPSVersionID
  GPSLatitudeRef GPSLatitude GPSLongitudeRef GPSLongitude GPSAltitudeRef GPSAltitude
  GPSTimeStamp GPSSatellites GPSStatus GPSMeasureMode GPSDOP GPSSpeedRef GPSSpeed GPSTrackRef
  GPSTrack GPSImgDirectionRef GPSImgDirection GPSMapDatum GPSDestLatitudeRef GPSDestLatitude
  GPSDestLongitudeRef GPSDestLongitude GPSDestBearingRef GPSDestBearing GPSDestDistanceRef
  GPSDestDistance InteroperabilityIndex InteroperabilityVersion RelatedImageFileFormat
  RelatedImageWidth RelatedImageLength
"

_snapstamp() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
  COMPREPLY=()
  # After "--" every word is a file.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      COMPREPLY=($(compgen -f -- "$cur"))
      return
    fi
  done
  # "=" breaks words: "--date=Da" arrives as "--date" "=" "Da".
  if [[ $cur == = && $prev == --date ]]; then
    cur=
  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  case $prev in
  --date)
    # A comma-separated list: complete its last name, keep the ones before.
    local done=
    [[ $cur == *,* ]] && done=${cur%,*},
    COMPREPLY=($(compgen -P "$done" -W "$_snapstamp_date_tags" -- "${cur##*,}"))
    compopt -o nospace 2>/dev/null
    return
    ;;
  -t | --tag)
    return
    ;;
  esac
  case $cur in
  --date=*)
    local list=${cur#--date=} done=
    [[ $list == *,* ]] && done=${list%,*},
    COMPREPLY=($(compgen -P "--date=$done" -W "$_snapstamp_date_tags" -- "${list##*,}"))
    compopt -o nospace 2>/dev/null
    ;;
  -*)
    COMPREPLY=($(compgen -W "-i --info -c --copy -r --recursive -s --suffix -t --tag= -n --dry-run
      -o --original --date= -k --keep-going --no-sidecars -h --help -V --version --" -- "$cur"))
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    ;;
  *)
    COMPREPLY=($(compgen -f -- "$cur"))
    ;;
  esac
}
complete -o filenames -F _snapstamp snapstamp
