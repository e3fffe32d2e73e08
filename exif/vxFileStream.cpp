// SPDX-License-Identifier: MIT
#include "vxFileStream.h"

#include "rtl/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace exif {

TvxFileStream::TvxFileStream(const std::string& AFileName, uint16_t Mode)
    : FileName(AFileName), Stream(std::make_unique<rtl::TFileStream>(AFileName, Mode)) {
  LoadFirstWindow();
}

TvxFileStream::TvxFileStream(std::string_view Bytes) : Stream(std::make_unique<rtl::TFileStream>(Bytes)) {
  LoadFirstWindow();
}

void TvxFileStream::LoadFirstWindow() {
  WindowStart = 0;
  WindowCount = Stream->ReadAt(0, Buffer.data(), BufferSize);
}

TvxFileStream::~TvxFileStream() = default;

bool TvxFileStream::InWindow(int64_t Pos) const noexcept {
  return Pos >= WindowStart && Pos - WindowStart < WindowCount;
}

void TvxFileStream::Fill(int64_t Pos) {
  if (InWindow(Pos))
    return;
  WindowStart = Pos;
  // At or beyond the size the file had when it was opened, a load reads
  // nothing; the system is not asked, as its offsets end short of 2^63 (at
  // 16 TiB on some file systems, where it refuses the call).
  if (Pos >= Stream->GetSize()) {
    WindowCount = 0;
    return;
  }
  try {
    WindowCount = Stream->ReadAt(Pos, Buffer.data(), BufferSize);
  } catch (...) {
    // The buffer may hold anything now: a failed load read nothing.
    WindowCount = 0;
    throw;
  }
}

uint8_t TvxFileStream::LoadAndReadByteAt(int64_t Pos) {
  if (Pos < 0)
    throw rtl::Exception("Out of bounds", FileName, "offset before the start of the file");
  Fill(Pos);
  if (Eof())
    throw rtl::Exception("Out of bounds", FileName, "the file ends before offset " + std::to_string(Pos));
  const uint8_t B = Buffer[static_cast<size_t>(Pos - WindowStart)];
  Position = Pos + 1; // a byte was read there, so the file goes on past Pos
  return B;
}

int32_t TvxFileStream::ReadBytes(std::string& S, int32_t Len) {
  int32_t Stored = 0;
  while (!Eof() && Stored < Len && static_cast<size_t>(Stored) < S.size()) {
    S[static_cast<size_t>(Stored)] = ReadChar();
    ++Stored;
  }
  return Stored;
}

void TvxFileStream::ReadBlock(uint8_t* Out, int32_t Len) {
  while (Len > 0) {
    *Out++ = ReadByte(); // loads the window or raises
    --Len;
    const int64_t WindowEnd = WindowStart + WindowCount;
    const int32_t N = static_cast<int32_t>(std::clamp<int64_t>(WindowEnd - Position, 0, Len));
    std::memcpy(Out, Buffer.data() + (Position - WindowStart), static_cast<size_t>(N));
    Out += N;
    Len -= N;
    Position += N;
  }
}

void TvxFileStream::WillNeed(int64_t Pos, int64_t Length) noexcept {
  const int64_t Start = InWindow(Pos) ? WindowStart + WindowCount : Pos;
  Stream->WillNeed(Start, Pos + Length - Start);
}

void TvxFileStream::SetPosition(int64_t Value) { Position = Value; }

} // namespace exif
