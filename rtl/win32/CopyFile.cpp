// SPDX-License-Identifier: MIT
// CopyFileExW keeps the attributes and the modification time and removes a
// partial copy itself, also when this stops it. It writes under the final
// name, though, and a killed process leaves what it had: so the copy is
// made under a hidden temporary name, held open without FILE_SHARE_DELETE
// (which tells a later run that it is not stale), flushed, and then moved to
// NewName by MoveFileW, which never replaces an entry.
#include "../FileNames.h"
#include "../TestSeams.h"
#include "ErrorText.h"
#include "FileCalls.h"
#include "Utf8.h"

#include <cstdio>
#include <random>
#include <vector>

namespace rtl {

using win32::Failure;

namespace {

// Stops CopyFileExW once an interrupting event has come, after the first
// MiB: a small file (a sidecar after its photo) is always copied whole.
DWORD CALLBACK StopWhenInterrupted(LARGE_INTEGER Total, LARGE_INTEGER Transferred, LARGE_INTEGER,
                                   LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID) {
  if (CopyProgress != nullptr)
    CopyProgress(static_cast<uint64_t>(Transferred.QuadPart), static_cast<uint64_t>(Total.QuadPart));
  return Transferred.QuadPart >= (1 << 20) && InterruptSignal() != 0 ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

// 64 bits nobody can guess, mixed with the process and a counter so that
// two copies of one run never meet either.
std::string RandomHex() {
  static uint32_t Counter = 0;
  std::random_device Rd;
  const uint64_t V = ((static_cast<uint64_t>(Rd()) << 32) ^ Rd()) + ::GetCurrentProcessId() + (++Counter);
  char Buf[17] = {};
  std::snprintf(Buf, sizeof Buf, "%016llx", static_cast<unsigned long long>(V));
  return Buf;
}

// Removes a temporary copy, read-only or not.
void RemoveTemp(const std::string& Utf8Name) {
  const std::wstring Name = WideText(Utf8Name);
  ::SetFileAttributesW(Name.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(Name.c_str());
}

// Opens the finished copy for writing, so that it can be flushed, and so
// that nobody can delete it meanwhile; a read-only copy is made writable
// for that moment and then gets its attributes back.
HANDLE HoldTemp(const std::string& Utf8Name) {
  const std::wstring Name = WideText(Utf8Name);
  const DWORD Attributes = ::GetFileAttributesW(Name.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES)
    return INVALID_HANDLE_VALUE;
  const bool ReadOnly = (Attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (ReadOnly)
    ::SetFileAttributesW(Name.c_str(), Attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  const HANDLE H = ::CreateFileW(Name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD Error = ::GetLastError();
  if (ReadOnly)
    ::SetFileAttributesW(Name.c_str(), Attributes);
  ::SetLastError(Error);
  return H;
}

} // namespace

// A copy written whole under its hidden name, held open.
class TWin32StagedCopy final : public TStagedCopy {
public:
  ~TWin32StagedCopy() override {
    Release();
    if (!Published)
      RemoveTemp(Temp);
  }
  void Release() noexcept {
    if (Hold != INVALID_HANDLE_VALUE)
      ::CloseHandle(Hold);
    Hold = INVALID_HANDLE_VALUE;
  }

  std::string Temp;
  HANDLE Hold = INVALID_HANDLE_VALUE;
  uint64_t Size = 0;
  bool Flushed = false;
  bool Published = false;
};

namespace {

TWin32StagedCopy& Win32(TStagedCopy& Copy) { return static_cast<TWin32StagedCopy&>(Copy); }

uint64_t FileSize(HANDLE H) {
  LARGE_INTEGER Size{};
  return ::GetFileSizeEx(H, &Size) ? static_cast<uint64_t>(Size.QuadPart) : 0;
}

} // namespace

TFileOpResult StageCopy(const std::string& OldName, const std::string& NewName,
                        std::unique_ptr<TStagedCopy>& Staged) {
  Staged.reset();
  if (seam::BeforeFileOp != nullptr)
    seam::BeforeFileOp(NewName);
  if (win32::NameTooLong(NewName))
    return Failure(ERROR_FILENAME_EXCED_RANGE);
  const std::string Temp =
      std::string(ExtractFilePath(NewName)).append(TempCopyPrefix).append(RandomHex()).append(TempCopySuffix);
  if (!::CopyFileExW(WideText(OldName).c_str(), WideText(Temp).c_str(), StopWhenInterrupted, nullptr, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS)) {
    const DWORD Error = ::GetLastError();
    if (Error == ERROR_REQUEST_ABORTED)
      return {TFileOpStatus::Interrupted, ErrorText(Error)};
    // An existing temporary name is no taken target.
    return {TFileOpStatus::Failed, ErrorText(Error), Error};
  }
  auto Copy = std::make_unique<TWin32StagedCopy>();
  Copy->Temp = Temp;
  Copy->Hold = HoldTemp(Temp);
  if (Copy->Hold == INVALID_HANDLE_VALUE) {
    const DWORD Error = ::GetLastError();
    return {TFileOpStatus::Failed, ErrorText(Error), Error};
  }
  Copy->Size = FileSize(Copy->Hold);
  Staged = std::move(Copy);
  return {};
}

uint64_t StagedBytes(const TStagedCopy& Copy) noexcept {
  return static_cast<const TWin32StagedCopy&>(Copy).Size;
}

std::vector<TFileOpResult> FlushStaged(const std::vector<TStagedCopy*>& Copies) {
  std::vector<TFileOpResult> Results(Copies.size());
  for (size_t I = 0; I < Copies.size(); ++I) {
    TWin32StagedCopy& C = Win32(*Copies[I]);
    C.Flushed = C.Hold != INVALID_HANDLE_VALUE && ::FlushFileBuffers(C.Hold);
    if (!C.Flushed) {
      const DWORD Error = ::GetLastError();
      Results[I] = {TFileOpStatus::Failed, ErrorText(Error), Error};
    }
  }
  return Results;
}

TFileOpResult PublishStaged(TStagedCopy& Copy, const std::string& NewName) {
  TWin32StagedCopy& C = Win32(Copy);
  if (C.Published)
    return Failure(ERROR_INVALID_PARAMETER);
  if (!C.Flushed) {
    TFileOpResult R = FlushStaged({&Copy}).front();
    if (R.Status != TFileOpStatus::Done)
      return R;
  }
  C.Release(); // MoveFileW needs the file not held without FILE_SHARE_DELETE
  if (::MoveFileW(WideText(C.Temp).c_str(), WideText(NewName).c_str())) {
    C.Published = true;
    return {};
  }
  const DWORD Error = ::GetLastError();
  C.Hold = HoldTemp(C.Temp); // for another name
  return Failure(Error);
}

namespace {

// The names in Dir of the form of a temporary copy.
std::vector<std::string> TempCopiesIn(const std::string& Dir) {
  std::vector<std::string> Names;
  const std::string Pattern = std::string(TempCopyPrefix).append("*").append(TempCopySuffix);
  WIN32_FIND_DATAW Data{};
  const HANDLE Find =
      ::FindFirstFileW(WideText(Dir.empty() ? Pattern : JoinPath(Dir, Pattern)).c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE)
    return Names;
  do {
    const std::string Name = Utf8Text(Data.cFileName);
    if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsTempCopyName(Name))
      Names.push_back(Dir.empty() ? Name : JoinPath(Dir, Name));
  } while (::FindNextFileW(Find, &Data));
  ::FindClose(Find);
  return Names;
}

// A copy still being written is held open without FILE_SHARE_DELETE: the
// deletion succeeds only once its run is gone.
bool RemoveIfStale(const std::string& Utf8Name) {
  const std::wstring Name = WideText(Utf8Name);
  const DWORD Attributes = ::GetFileAttributesW(Name.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES)
    return false;
  if ((Attributes & FILE_ATTRIBUTE_READONLY) != 0)
    ::SetFileAttributesW(Name.c_str(), Attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (::DeleteFileW(Name.c_str()))
    return true;
  ::SetFileAttributesW(Name.c_str(), Attributes);
  return false;
}

} // namespace

uint32_t RemoveStaleTempCopies(const std::string& Dir) {
  uint32_t Removed = 0;
  for (const std::string& Name : TempCopiesIn(Dir))
    Removed += RemoveIfStale(Name) ? 1U : 0U;
  return Removed;
}

} // namespace rtl
