// SPDX-License-Identifier: MIT
// The names of the tags, one table per kind of directory: what the listing
// shows for each entry, and which names "--date" accepts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exif {

// The kinds of directory; each has its own table of tag names.
enum class TDirectoryKind : uint8_t {
  Main,             // IFD0 and the directories chained after it
  Exif,             // reached through tag 8769
  GPS,              // reached through tag 8825
  Interoperability, // reached through tag A005
};

// The tags whose value is the offset of a directory of another kind.
inline constexpr uint16_t TagExifIFD = 0x8769;
inline constexpr uint16_t TagGPSInfo = 0x8825;
inline constexpr uint16_t TagInteroperability = 0xA005;

// Display name of a tag in a directory of the given kind.
std::string TagName(TDirectoryKind Kind, uint16_t Tag);
// The same without allocating: "Tag XXXX" names are built in Buffer.
using TTagNameBuffer = std::array<char, 8>;
std::string_view TagNameView(TDirectoryKind Kind, uint16_t Tag, TTagNameBuffer& Buffer);

// Whether Name is a tag name the listing can show: a known name, or
// "Tag XXXX" with four hexadecimal digits; compared without regard to case.
bool IsTagName(std::string_view Name);
// Every known tag name, in table order, each once.
std::vector<std::string_view> KnownTagNames();
// The tags whose lines in a directory of Kind bear Name, compared as list
// names compare: those of the kind's table so named, and the tag a
// "Tag XXXX" name stands for when the table has no name of its own for it.
std::vector<uint16_t> TagsNamed(TDirectoryKind Kind, std::string_view Name);

} // namespace exif
