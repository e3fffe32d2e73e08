// SPDX-License-Identifier: MIT
#include "../FileStream.h"
#include "../Exceptions.h"
#include "CacheState.h"
#include "ErrorText.h"
#include "HeldFiles.h"
#include "OpenRegular.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace rtl {

namespace {

// A file the read-ahead opened is read through that descriptor; any other
// is opened here. Only a regular file is opened at all (see OpenRegular).
// Raises EFOpenError with the reason when it cannot be. Size receives the
// file's size as it was when opened.
int OpenForStream(const std::string& FileName, int64_t& Size) {
  posix::TOpenedFile F;
  if (!posix::TakeHeldFile(FileName, F))
    F = posix::OpenRegular(FileName.c_str());
  switch (F.Outcome) {
  case posix::TOpenOutcome::Opened:
    Size = F.Size;
    return F.Fd;
  case posix::TOpenOutcome::CannotOpen:
    throw EFOpenError("Cannot open file " + FileName, FileName, ErrorText(F.Error));
  case posix::TOpenOutcome::Directory:
    throw EFOpenError("Cannot open file " + FileName, FileName, ErrorText(EISDIR));
  case posix::TOpenOutcome::NotRegular:
    break;
  }
  throw EFOpenError("Cannot open file " + FileName, FileName, "Not a regular file");
}

// A read that takes only what the page cache holds: the count, or -1 when
// it would have to wait for the disk or the file system cannot say.
ssize_t ReadCachedAt(int Fd, int64_t Offset, uint8_t* Buffer, int32_t Count) {
  iovec V{Buffer, static_cast<size_t>(Count)};
  for (;;) {
    const ssize_t Got = ::preadv2(Fd, &V, 1, static_cast<off_t>(Offset), RWF_NOWAIT);
    if (Got >= 0 || errno != EINTR)
      return Got;
  }
}

} // namespace

// Linux has no share modes; Mode only ever asks for read access here.
TFileStream::TFileStream(const std::string& AFileName, uint16_t /*Mode*/)
    : FileName(AFileName), Handle(OpenForStream(AFileName, Size)) {}

TFileStream::~TFileStream() {
  if (!Memory)
    ::close(static_cast<int>(Handle));
}

int32_t TFileStream::ReadAt(int64_t Offset, uint8_t* Buffer, int32_t Count) {
  if (Memory)
    return ReadMemoryAt(Offset, Buffer, Count);
  if (Offset < 0 || Count <= 0)
    return 0;
  if (FirstRead == TFirstRead::NotYet)
    return FirstReadAt(Offset, Buffer, Count);
  for (;;) {
    const ssize_t Got =
        ::pread(static_cast<int>(Handle), Buffer, static_cast<size_t>(Count), static_cast<off_t>(Offset));
    if (Got >= 0)
      return static_cast<int32_t>(Got);
    if (errno != EINTR)
      throw EReadError("Cannot read file " + FileName + ": " + ErrorText(errno), FileName, ErrorText(errno));
  }
}

// The first read tells whether the file was in the cache; the bytes it
// returns are those of an ordinary read.
int32_t TFileStream::FirstReadAt(int64_t Offset, uint8_t* Buffer, int32_t Count) {
  const ssize_t Cached = ReadCachedAt(static_cast<int>(Handle), Offset, Buffer, Count);
  const int32_t Done = Cached > 0 ? static_cast<int32_t>(Cached) : 0;
  // A short read that reached the size the file had when opened needs no
  // second read to find its end.
  if (Cached == Count || Cached == 0 || (Done > 0 && Offset + Done >= Size)) {
    FirstRead = TFirstRead::Cached;
    posix::NoteFirstRead(false);
    return Done;
  }
  FirstRead = TFirstRead::Waited;
  const int32_t Rest = ReadAt(Offset + Done, Buffer + Done, Count - Done);
  if (Done > 0 && Rest == 0)
    FirstRead = TFirstRead::Cached; // the file ended there
  posix::NoteFirstRead(FirstRead == TFirstRead::Waited);
  return Done + Rest;
}

void TFileStream::WillNeed(int64_t Offset, int64_t Length) noexcept {
  if (FirstRead == TFirstRead::Cached || Offset < 0 || Length <= 0)
    return;
  ::posix_fadvise(static_cast<int>(Handle), static_cast<off_t>(Offset), static_cast<off_t>(Length),
                  POSIX_FADV_WILLNEED);
}

} // namespace rtl
