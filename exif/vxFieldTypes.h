// SPDX-License-Identifier: MIT
// The field types of TIFF directory entries: how many bytes an element
// takes, where an entry's values lie, and the text the listing shows.
#pragma once

#include "vxFileStream.h"

#include <cstdint>
#include <string>

namespace exif {

// The types the TIFF standard defines; the text of each is in AppendValues.
enum TFieldType : uint16_t {
  ftByte = 1,
  ftAscii = 2,
  ftShort = 3,
  ftLong = 4,
  ftRational = 5,
  ftSByte = 6,
  ftUndefined = 7,
  ftSShort = 8,
  ftSLong = 9,
  ftSRational = 10,
  ftFloat = 11,
  ftDouble = 12,
  ftIfd = 13, // the offset of a directory, shown as LONG is
};

// Bytes per element; 0 for a type the standard does not define (0, 14 and
// above), whose entries the walk skips.
int64_t ElementSize(uint16_t Type) noexcept;

// Whether Count elements of Type sit in the entry's 4-byte value field:
// when they fit there, except RATIONAL and SRATIONAL, which never do.
bool SitsInField(uint16_t Type, int32_t Count) noexcept;

// A LONG, SLONG or IFD entry with a count of 1 or less is shown as its field
// holds it, without reading anything: a count of 0 still shows the field,
// and a negative count is not looked at (see doc/reader-notes.md).
bool ShowsFieldAsItStands(uint16_t Type, int32_t Count) noexcept;

// Appends Field, a value field shown as it stands, as a signed decimal.
void AppendField(int32_t Field, std::string& Text);

// Reads Count elements of a defined Type from S's position, in S's byte
// order, and appends their text: integers in decimal joined by ","
// (unsigned for BYTE and SHORT, signed for the others), rationals as
// numerator "/" denominator, FLOAT and DOUBLE as C's "%g" writes them
// ("nan", "inf", "-inf" for the special values), ASCII as its characters
// without those below code 32, UNDEFINED as hexadecimal byte pairs joined
// by " ". Raises as the reads do.
void AppendValues(TvxFileStream& S, uint16_t Type, int32_t Count, std::string& Text);

} // namespace exif
