// SPDX-License-Identifier: MIT
// Exif metadata reader: finds the Exif APP1 segment of a JPEG file and turns
// its TIFF directories into Name=Value lines.
#pragma once

#include "rtl/StringList.h"
#include "vxBounds.h"
#include "vxFileStream.h"
#include "vxTagNames.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace exif {

class TKeptTags;

class TvxExifStream final : public TvxFileStream {
public:
  using TvxFileStream::TvxFileStream;

  // Moves beyond ExifLimit raise "Exif section out of bounds".
  void SetPosition(int64_t Value) override;

  // Reads the directory at ExifBase + Offset, the directories it points to
  // and those chained after it. Never raises. False when that directory
  // failed (lines read before the failure stay); a directory it points to
  // that fails gives an error line instead, and a chained one that fails
  // ends the chain there. When the read budget runs out, the walk stops
  // and the result is true: the lines read stand.
  bool ReadIFD(int32_t Offset, TDirectoryKind Kind, rtl::TStringList& List);

  // Reads the TIFF structure that fills Block, the file offsets [Start, End)
  // of an Exif block: the header at Block.Start, carrying Magic, then the
  // directory chain it points to as directories of Kind, with every move
  // kept inside the block. Every container hands its block over here. False
  // when the block has no room for the 8-byte header, or for an unknown
  // byte order or magic number; a header that runs out of the file raises
  // "Out of bounds".
  bool ReadTiffBlock(const TvxSpan& Block, TDirectoryKind Kind, rtl::TStringList& List, uint16_t Magic = 42);

  // The file offset of the TIFF header; directory and value offsets count
  // from here.
  int64_t ExifBase = 0;
  // No bound until a container sets it; then the last byte of its Exif
  // block, ExifBase + SectionLimit for a JPEG file. Next-directory offsets
  // above ExifLimit - ExifBase end the chain.
  int64_t ExifLimit = NoLimit;
  static constexpr int64_t NoLimit = std::numeric_limits<int64_t>::max();
  // The farthest offset from ExifBase a JPEG file's Exif data can reach: it
  // lives in one segment, whose length is a 16-bit number.
  static constexpr int32_t SectionLimit = 0xFFFF;
  // When not empty, only lines of these names are added to the list.
  std::span<const std::string> OnlyNames;
  // Whether lines named Name go into the list.
  bool Keeps(std::string_view Name) const;

  // Directories deeper than this fail unread (IFD0 is level 1).
  static constexpr int MaxDepth = 64;
  // What the walk of one Exif block may read before it stops: the bytes of
  // the directories it reads and of the values it formats; values it only
  // checks (pointers, and in renames every tag but the dates) cost nothing,
  // as checking one reads two bytes. Real Exif data fits in one 64 KiB
  // segment, so only hostile files with overlapping values reach 1 MiB. A
  // larger block (a TIFF file is one) gets its own size: the directories
  // and values of a real file do not overlap, so its walk reads no byte
  // twice.
  static constexpr int64_t ReadBudget = 1024 * 1024;
  // Whether a walk stopped because it spent its budget.
  bool BudgetSpent() const noexcept { return BudgetWasSpent; }

private:
  bool ReadIFDAt(int32_t Offset, TDirectoryKind Kind, rtl::TStringList& List, int Depth);
  bool ReadEntries(int64_t Start, TDirectoryKind Kind, rtl::TStringList& List, int Depth);
  // One 12-byte directory entry.
  struct TEntry {
    int64_t Position = 0; // of its first byte
    uint16_t Tag = 0;
    uint16_t Type = 0;
    int32_t Count = 0;
    int32_t Value = 0; // the value when it fits in 4 bytes, else its offset from ExifBase
  };
  TEntry ReadEntry();
  // Adds the line of one entry to List, or reads the directory it points to.
  void AddEntry(const TEntry& E, TDirectoryKind Kind, rtl::TStringList& List, int Depth);
  // Moves to the value of E (of a type the standard defines); returns how
  // many bytes to read there, 0 when there is nothing to read.
  int64_t LocateValue(const TEntry& E);
  // Appends the value text of E to Text, charging its bytes to the budget.
  void FormatValue(const TEntry& E, std::string& Text);
  // For a value that is not shown: checks that it can be read, with the
  // outcome that formatting it would have, and appends nothing.
  void CheckValue(const TEntry& E);
  // Charges the budget with the Bytes about to be read from the position:
  // a directory's entry count, each entry, its next-directory offset, and
  // each value formatted.
  void Spend(int64_t Bytes) {
    if (Bytes > BudgetLeft)
      Overspend(Bytes);
    BudgetLeft -= Bytes;
  }
  // Bytes that reach past the file fail as reading them would, whatever
  // the budget, so that a read that formats less ends the same way; bytes
  // that can be read end the walk.
  [[noreturn]] void Overspend(int64_t Bytes);

  std::unordered_set<int64_t> VisitedDirectories;
  // The tags OnlyNames keeps, found at the first entry of each walk.
  const TKeptTags* Kept = nullptr;
  int64_t BudgetLeft = ReadBudget;
  bool BudgetWasSpent = false;
};

// Reads a JPEG file's Exif data, the file starting at Start: the marker
// scan, the Exif APP1 header, IFD0 and its chain.
bool ReadJpegExif(TvxExifStream& S, int64_t Start, rtl::TStringList& List);

// True when FileName holds an Exif block in a format the reader knows (see
// vxContainers.h; a JPEG file's Exif APP1 segment) and IFD0 was read
// without failure (see ReadIFD); List receives one line per tag either way.
// Errors outside the directory walk (the file cannot be opened, it ends
// during the marker scan or the header of its first APP1 segment) are
// raised to the caller. With OnlyNames, List receives only the lines of
// those names; every value is still read, so the result and those lines
// are what a full read gives, unless the full read ran out of its read
// budget (it formats more): then the lines it gave come first.
bool ReadExifInfo(const std::string& FileName, rtl::TStringList& List,
                  std::span<const std::string> OnlyNames = {});
// The same over a file's bytes held in memory: nothing is opened. Tests and
// the fuzzer read this way.
bool ReadExifInfoFromMemory(std::string_view Bytes, rtl::TStringList& List,
                            std::span<const std::string> OnlyNames = {});
// The same over a stream, keeping the lines S.OnlyNames names (all when it
// is empty). Tests and the fuzzer read this way to see how the walk ended
// (S.BudgetSpent()).
bool ReadExifFromStream(TvxExifStream& S, rtl::TStringList& List);

} // namespace exif
