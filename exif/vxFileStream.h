// SPDX-License-Identifier: MIT
// A byte-order-aware reader over one file, served through a single window of
// 1024 bytes so that jumping between directory entries and their values
// costs no system call while it stays inside the window.
#pragma once

#include "rtl/FileStream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace exif {

// Byte order of the values in a TIFF block: "II" or "MM" in its header.
enum class TByteOrder : uint8_t {
  LittleEndian = 0, // "II"
  BigEndian = 1,    // "MM"
};

class TvxFileStream {
public:
  // Opens FileName and loads the first window. Raises rtl::EFOpenError when
  // the file cannot be opened; nothing stays allocated or open then.
  TvxFileStream(const std::string& FileName, uint16_t Mode);
  // The same over a file's bytes held in memory (see rtl::TFileStream):
  // tests and the fuzzer read without a file. FileName stays empty.
  explicit TvxFileStream(std::string_view Bytes);
  virtual ~TvxFileStream();
  TvxFileStream(const TvxFileStream&) = delete;
  TvxFileStream& operator=(const TvxFileStream&) = delete;

  bool InWindow(int64_t Pos) const noexcept;
  void Fill(int64_t Pos);
  // True when the last window load read no bytes.
  bool Eof() const noexcept { return WindowCount == 0; }

  // Inside the window a read is served inline; anything else takes the
  // out-of-line path that loads the window or raises "Out of bounds". The
  // window never starts before 0, so Pos - WindowStart cannot overflow, and
  // a byte in the window lies inside the file, so Pos + 1 cannot either.
  uint8_t ReadByteAt(int64_t Pos) {
    if (Pos >= WindowStart && Pos - WindowStart < WindowCount) {
      Position = Pos + 1;
      return Buffer[static_cast<size_t>(Pos - WindowStart)];
    }
    return LoadAndReadByteAt(Pos);
  }
  uint8_t ReadByte() { return ReadByteAt(Position); }
  // The Count bytes from Pos when the window holds them all, else none:
  // a caller decodes a record at once and moves past it (see Skip).
  const uint8_t* WindowBytes(int64_t Pos, int32_t Count) const noexcept {
    if (Pos < WindowStart || Pos - WindowStart > WindowCount - Count)
      return nullptr;
    return Buffer.data() + (Pos - WindowStart);
  }
  // Moves past Count bytes WindowBytes gave, as reading them would.
  void Skip(int32_t Count) noexcept { Position += Count; }
  char ReadChar() { return static_cast<char>(ReadByte()); }
  uint16_t ReadWord() {
    const uint16_t B1 = ReadByte();
    const uint16_t B2 = ReadByte();
    return ByteOrder == TByteOrder::BigEndian ? static_cast<uint16_t>(B1 << 8 | B2)
                                              : static_cast<uint16_t>(B2 << 8 | B1);
  }
  // Callers treat the 32 bits as signed; the conversion is modular in C++20.
  int32_t ReadLong() {
    const uint32_t W1 = ReadWord();
    const uint32_t W2 = ReadWord();
    return static_cast<int32_t>(ByteOrder == TByteOrder::BigEndian ? (W1 << 16 | W2) : (W2 << 16 | W1));
  }
  // Stores characters into S from its start while Eof is false and fewer
  // than Len are stored; returns the number stored. S must hold Len bytes.
  int32_t ReadBytes(std::string& S, int32_t Len);
  // Len sequential bytes into Out: the same window loads and the same
  // failure as Len ReadByte calls, without the per-byte cost.
  void ReadBlock(uint8_t* Out, int32_t Len);

  // Tells the stream that Length bytes from Pos will be read soon; the part
  // beyond the window is requested from the system at once.
  void WillNeed(int64_t Pos, int64_t Length) noexcept;

  // Positions are file offsets in 64 bits, so that a walk reaches the end
  // of any file the system holds. A position outside the file is accepted
  // here and fails at the next read.
  virtual void SetPosition(int64_t Value);

  int64_t GetPosition() const noexcept { return Position; }
  TByteOrder GetByteOrder() const noexcept { return ByteOrder; }
  void SetByteOrder(TByteOrder Value) noexcept { ByteOrder = Value; }
  // Where the window lies and how much it holds. The window policy (a load
  // starts exactly at the position read, a read inside the window loads
  // nothing) is what keeps the walk at one system call per window; the
  // tests pin it through these two. DetectFormat reads the count.
  int64_t GetWindowStart() const noexcept { return WindowStart; }
  int32_t GetWindowCount() const noexcept { return WindowCount; }
  // The file's size when it was opened.
  int64_t GetFileSize() const noexcept { return Stream->GetSize(); }

  static constexpr int32_t BufferSize = 4096;

private:
  uint8_t LoadAndReadByteAt(int64_t Pos);
  void LoadFirstWindow();

  std::string FileName;
  std::unique_ptr<rtl::TFileStream> Stream;
  // Within the stream: a stream lives on its reader's stack, and a block
  // from the heap per file costs more than the reads it saves.
  std::array<uint8_t, BufferSize> Buffer;
  int64_t WindowStart = 0;
  int32_t WindowCount = 0;
  int64_t Position = 0;
  TByteOrder ByteOrder = TByteOrder::BigEndian;
};

} // namespace exif
