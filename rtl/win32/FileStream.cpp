// SPDX-License-Identifier: MIT
#include "../FileStream.h"
#include "../Exceptions.h"
#include "ErrorText.h"
#include "Utf8.h"
#include "Win32Api.h"

namespace rtl {

namespace {

DWORD ShareMode(uint16_t Mode) {
  switch (Mode & 0x00F0) {
  case 0x0010: // fmShareExclusive
    return 0;
  case 0x0030: // fmShareDenyRead
    return FILE_SHARE_WRITE;
  case 0x0040: // fmShareDenyNone
    return FILE_SHARE_READ | FILE_SHARE_WRITE;
  default: // fmShareDenyWrite, and the compatibility mode as well
    return FILE_SHARE_READ;
  }
}

// Only a file on disk is a photo: a directory, console or pipe is refused.
// Size receives the file's size from the same query.
HANDLE OpenRegularFile(const std::string& FileName, uint16_t Mode, int64_t& Size) {
  const HANDLE H = ::CreateFileW(WideText(FileName).c_str(), GENERIC_READ, ShareMode(Mode), nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (H == INVALID_HANDLE_VALUE)
    return H;
  BY_HANDLE_FILE_INFORMATION Info{};
  if (::GetFileType(H) != FILE_TYPE_DISK || !::GetFileInformationByHandle(H, &Info) ||
      (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(H);
    ::SetLastError(0); // opened, but no regular file
    return INVALID_HANDLE_VALUE;
  }
  Size = static_cast<int64_t>(static_cast<uint64_t>(Info.nFileSizeHigh) << 32 | Info.nFileSizeLow);
  return H;
}

HANDLE AsHandle(intptr_t H) noexcept { return reinterpret_cast<HANDLE>(H); }

} // namespace

TFileStream::TFileStream(const std::string& AFileName, uint16_t Mode)
    : FileName(AFileName), Handle(reinterpret_cast<intptr_t>(OpenRegularFile(AFileName, Mode, Size))) {
  if (AsHandle(Handle) == INVALID_HANDLE_VALUE) {
    const DWORD Error = ::GetLastError();
    throw EFOpenError("Cannot open file " + FileName, FileName,
                      Error == 0 ? "Not a regular file" : ErrorText(Error));
  }
}

TFileStream::~TFileStream() {
  if (!Memory)
    ::CloseHandle(AsHandle(Handle));
}

int32_t TFileStream::ReadAt(int64_t Offset, uint8_t* Buffer, int32_t Count) {
  if (Memory)
    return ReadMemoryAt(Offset, Buffer, Count);
  if (Offset < 0 || Count <= 0)
    return 0;
  LARGE_INTEGER Pos{};
  Pos.QuadPart = Offset;
  DWORD Got = 0;
  if (!::SetFilePointerEx(AsHandle(Handle), Pos, nullptr, FILE_BEGIN) ||
      !::ReadFile(AsHandle(Handle), Buffer, static_cast<DWORD>(Count), &Got, nullptr)) {
    const DWORD Error = ::GetLastError();
    throw EReadError("Cannot read file " + FileName + ": " + ErrorText(Error), FileName, ErrorText(Error));
  }
  return static_cast<int32_t>(Got);
}

// FILE_FLAG_SEQUENTIAL_SCAN would have the cache manager read far past the
// Exif segment of every photo and FILE_FLAG_RANDOM_ACCESS would stop its
// read-ahead inside the segment, so the stream asks for nothing.
void TFileStream::WillNeed(int64_t /*Offset*/, int64_t /*Length*/) noexcept {}

} // namespace rtl
