// SPDX-License-Identifier: MIT
// Read access to one open file, or to bytes in memory. The platform
// implementation lives in posix/ or win32/; the handle is closed when the
// stream is destroyed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// Open modes: read access; other processes may read but not write.
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
// Other processes may read and write (a record another run appends to).
inline constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream {
public:
  // Opens FileName for reading. Raises EFOpenError ("Cannot open file "
  // followed by the name) when it cannot be opened or is not a regular file.
  TFileStream(const std::string& FileName, uint16_t Mode);
  // A stream over Bytes instead of a file, for the reader's tests and the
  // fuzzer: the same reads without a file or a system call. Bytes must
  // outlive the stream.
  explicit TFileStream(std::string_view Bytes) noexcept;
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Reads up to Count bytes starting at file offset Offset into Buffer and
  // returns how many were read; 0 at or beyond the end of the file.
  // Raises EReadError when the system reports a failure.
  int32_t ReadAt(int64_t Offset, uint8_t* Buffer, int32_t Count);

  // Asks the system to start bringing in Length bytes from Offset, which the
  // caller is about to read; returns at once and never fails. Asks nothing
  // when the first read found the file in the cache.
  void WillNeed(int64_t Offset, int64_t Length) noexcept;

  // The file's size in bytes when it was opened.
  int64_t GetSize() const noexcept { return Size; }

private:
  int32_t FirstReadAt(int64_t Offset, uint8_t* Buffer, int32_t Count);
  int32_t ReadMemoryAt(int64_t Offset, uint8_t* Buffer, int32_t Count) const noexcept;

  enum class TFirstRead : uint8_t { NotYet, Cached, Waited };

  std::string FileName;
  int64_t Size = 0; // set while Handle is opened, so it comes first
  intptr_t Handle = -1;
  TFirstRead FirstRead = TFirstRead::NotYet;
  std::optional<std::string_view> Memory; // set for a stream over memory
};

} // namespace rtl
