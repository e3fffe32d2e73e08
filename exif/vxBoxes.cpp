// SPDX-License-Identifier: MIT
#include "vxBoxes.h"

#include "rtl/Exceptions.h"

namespace exif {

namespace {

constexpr const char* PastTheBox = "Box content past the end of its box";
constexpr const char* PastTheParent = "Box past the end of its parent";

} // namespace

TvxBoxReader::TvxBoxReader(TvxExifStream& AStream, const TvxSpan& AWithin) noexcept
    : Stream(AStream), Within(AWithin), Pos(AWithin.Start) {}

// Checks the read against Within before touching the stream, then sets big-endian before each
// read, whatever order the stream was left in.
void TvxBoxReader::Enter(uint64_t Bytes) {
  const TvxSpan Read = CheckedSpan(static_cast<uint64_t>(Pos), Bytes, Within, PastTheBox);
  Stream.SetByteOrder(TByteOrder::BigEndian);
  Stream.SetPosition(Read.Start);
  Pos = Read.End;
}

uint8_t TvxBoxReader::U8() {
  Enter(1);
  return Stream.ReadByte();
}

uint16_t TvxBoxReader::U16() {
  Enter(2);
  return Stream.ReadWord();
}

uint32_t TvxBoxReader::U32() {
  Enter(4);
  return static_cast<uint32_t>(Stream.ReadLong());
}

uint64_t TvxBoxReader::U64() {
  // High is read in its own statement so the two reads happen in order, high half first.
  const uint64_t High = U32();
  return High << 32 | U32();
}

uint64_t TvxBoxReader::Sized(uint8_t Bytes) {
  switch (Bytes) {
  case 0:
    return 0;
  case 4:
    return U32();
  case 8:
    return U64();
  default:
    throw rtl::Exception("Field size other than 0, 4 or 8");
  }
}

// Moves only Pos; the next read sets the stream's position.
void TvxBoxReader::Skip(uint64_t Bytes) {
  Pos = CheckedSpan(static_cast<uint64_t>(Pos), Bytes, Within, PastTheBox).End;
}

TvxBoxWalk::TvxBoxWalk(TvxExifStream& AStream, const TvxSpan& Span)
    : Stream(AStream), Within(Span), Pos(Span.Start), Depth(1), Count(OwnCount) {}

// Sharing Outer's Count makes MaxBoxes a limit on the whole tree of walks, not on each level.
TvxBoxWalk::TvxBoxWalk(TvxBoxWalk& Outer, const TvxBox& Parent, int64_t Skip)
    : Stream(Outer.Stream), Within(Parent.Content), Pos(Parent.Content.Start), Depth(Outer.Depth + 1),
      Count(Outer.Count) {
  if (Depth > MaxDepth)
    throw rtl::Exception("Boxes nested too deep");
  Pos = CheckedSpan(static_cast<uint64_t>(Pos), static_cast<uint64_t>(Skip), Within, PastTheBox).End;
}

bool TvxBoxWalk::Next(TvxBox& Box) {
  if (Pos >= Within.End)
    return false;
  // Counted before the header is read, so a file of many tiny boxes stops at MaxBoxes.
  Count.Step();
  const TvxSpan Rest{Pos, Within.End};
  // The reader is bounded by the rest of the parent, so a header cut off by the parent's end
  // raises.
  TvxBoxReader R(Stream, Rest);
  uint64_t Size = R.U32();
  Box.Type = R.U32();
  if (Size == 1)
    Size = R.U64();
  else if (Size == 0) // open-ended: up to the end of the parent (or the file)
    Size = static_cast<uint64_t>(Rest.Size());
  if (Box.Type == FourCC("uuid"))
    for (uint8_t& B : Box.Uuid)
      B = R.U8();
  // Header is 8 bytes, 16 with a 64-bit size, and 16 more for a 'uuid' box. Example: a 'uuid' box
  // of size 1 has a 32-byte header, so a stated size of 24 raises.
  const auto Header = static_cast<uint64_t>(R.Position() - Pos);
  if (Size < Header)
    throw rtl::Exception("Box smaller than its header");
  // Example: Pos 100 and Size 40 in a parent ending at 130 raises PastTheParent.
  Box.Whole = CheckedSpan(static_cast<uint64_t>(Pos), Size, Rest, PastTheParent);
  Box.Content = {R.Position(), Box.Whole.End};
  // The next box starts after this whole box, even if its content is never read.
  Pos = Box.Whole.End;
  return true;
}

bool TvxBoxWalk::Find(uint32_t Type, TvxBox& Box) {
  // Boxes of other types are consumed; a later Find goes on after the found box.
  while (Next(Box))
    if (Box.Type == Type)
      return true;
  return false;
}

} // namespace exif
