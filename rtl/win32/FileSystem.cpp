// SPDX-License-Identifier: MIT
#include "../FileSystem.h"
#include "../Exceptions.h"
#include "../FileNames.h"
#include "../TestSeams.h"
#include "ErrorText.h"
#include "FileCalls.h"
#include "Utf8.h"
#include "Win32Api.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>

namespace rtl {

namespace win32 {

TFileOpResult Failure(DWORD Error) {
  if (Error == ERROR_ALREADY_EXISTS || Error == ERROR_FILE_EXISTS)
    return {TFileOpStatus::TargetExists, {}};
  return {TFileOpStatus::Failed, ErrorText(Error), Error};
}

// Every Windows file system (NTFS, FAT, exFAT, ReFS) takes at most 255
// UTF-16 units per name. The system's own refusal of a longer name differs
// between file systems and versions; this one is the same everywhere, for
// the operation and for a dry run that foresees it.
constexpr size_t MaxNameUnits = 255;

bool NameTooLong(const std::string& Name) { return WideText(ExtractFileName(Name)).size() > MaxNameUnits; }

} // namespace win32

using win32::Failure;
using win32::NameTooLong;

namespace {

// Closes a search handle on every path out of a scope.
class TFind {
public:
  TFind(const std::string& Pattern, WIN32_FIND_DATAW& Data)
      : Handle(::FindFirstFileW(WideText(Pattern).c_str(), &Data)) {}
  ~TFind() {
    if (Found())
      ::FindClose(Handle);
  }
  TFind(const TFind&) = delete;
  TFind& operator=(const TFind&) = delete;
  bool Found() const noexcept { return Handle != INVALID_HANDLE_VALUE; }
  bool Next(WIN32_FIND_DATAW& Data) const { return ::FindNextFileW(Handle, &Data) != 0; }

private:
  HANDLE Handle;
};

// Windows forbids wildcards in names; FindFirstFileW would match them as a
// pattern and find some other entry.
bool HasWildcard(const std::string& Name) { return Name.find_first_of("*?") != std::string::npos; }

// Looks up the entry Name and its attributes; false when there is none.
bool FindEntry(const std::string& Name, DWORD& Attributes) {
  if (Name.empty() || HasWildcard(Name))
    return false;
  WIN32_FIND_DATAW Data{};
  const TFind Find(Name, Data);
  if (!Find.Found())
    return false;
  Attributes = Data.dwFileAttributes;
  return true;
}

// The directory bit decides, whatever else is set (Wine marks every name
// that starts with a full stop hidden). A linked directory is left out, so
// that a recursive run cannot go round in a circle.
uint32_t EntryAttr(DWORD Attributes) {
  if ((Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return faArchive;
  return (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? 0 : faDirectory;
}

bool FolderExists(const std::string& Dir) {
  const DWORD A = ::GetFileAttributesW(WideText(Dir).c_str());
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder that holds Dir's entries now: Dir, or when folders are still
// to be made the nearest one above it that exists.
std::string ExistingFolder(std::string Dir) {
  while (!Dir.empty() && !FolderExists(Dir) && Dir.size() > DrivePrefix(Dir).size() + 1) {
    Dir.pop_back(); // the separator
    Dir.resize(ExtractFilePath(Dir).size());
  }
  return Dir;
}

// Whether the folder of Name lets this process add an entry to it.
DWORD FolderRefusal(const std::string& Name) {
  const std::string Dir = ExistingFolder(std::string(ExtractFilePath(Name)));
  const HANDLE H = ::CreateFileW(WideText(Dir.empty() ? "." : Dir).c_str(), FILE_ADD_FILE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (H == INVALID_HANDLE_VALUE)
    return ::GetLastError();
  ::CloseHandle(H);
  return ERROR_SUCCESS;
}

volatile LONG InterruptedBy = 0;

// Ctrl+C and Ctrl+Break end the run at the next file. For a closing
// console the system ends the process when this returns, so it waits: the
// run ends the process itself once the file operation under way is done.
BOOL WINAPI RecordInterrupt(DWORD Event) {
  const LONG Signal = Event == CTRL_C_EVENT ? SIGINT : Event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM;
  ::InterlockedCompareExchange(&InterruptedBy, Signal, 0);
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT)
    ::Sleep(INFINITE);
  return TRUE;
}

} // namespace

std::string GetCurrentDir() {
  std::wstring Buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD N = ::GetCurrentDirectoryW(static_cast<DWORD>(Buf.size()), Buf.data());
    if (N == 0) {
      const DWORD Error = ::GetLastError();
      throw Exception("Cannot get the current directory: " + ErrorText(Error));
    }
    if (N < Buf.size()) {
      Buf.resize(N);
      return Utf8Text(Buf);
    }
    Buf.resize(N); // N counts the terminating zero here
  }
}

bool SetCurrentDir(const std::string& Dir, std::string& Reason) {
  if (::SetCurrentDirectoryW(WideText(Dir).c_str()))
    return true;
  Reason = ErrorText(::GetLastError());
  return false;
}

std::string FullName(const std::string& Name) {
  const std::wstring Wide = WideText(Name);
  std::wstring Buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD N = ::GetFullPathNameW(Wide.c_str(), static_cast<DWORD>(Buf.size()), Buf.data(), nullptr);
    if (N == 0)
      return Name;
    if (N < Buf.size()) {
      Buf.resize(N);
      return Utf8Text(Buf);
    }
    Buf.resize(N);
  }
}

bool FileExists(const std::string& Name) {
  DWORD Attributes = 0;
  return FindEntry(Name, Attributes) && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool EntryExists(const std::string& Name) {
  DWORD Attributes = 0;
  return FindEntry(Name, Attributes);
}

// MoveFileW without MOVEFILE_REPLACE_EXISTING never replaces the target.
TFileOpResult RenameFile(const std::string& OldName, const std::string& NewName) {
  if (seam::BeforeFileOp != nullptr)
    seam::BeforeFileOp(NewName);
  if (NameTooLong(NewName))
    return Failure(ERROR_FILENAME_EXCED_RANGE);
  if (::MoveFileW(WideText(OldName).c_str(), WideText(NewName).c_str()))
    return {};
  return Failure(::GetLastError());
}

std::vector<std::string> TakeUnguardedFolders() { return {}; }

TFileOpResult MoveFile(const std::string& OldName, const std::string& NewName) {
  TFileOpResult R = RenameFile(OldName, NewName);
  if (R.Status != TFileOpStatus::Failed || R.Code != ERROR_NOT_SAME_DEVICE)
    return R;
  R = CopyFile(OldName, NewName);
  if (R.Status == TFileOpStatus::Done && !::DeleteFileW(WideText(OldName).c_str()))
    return {TFileOpStatus::Failed, "copied, but the original stays: " + ErrorText(::GetLastError())};
  return R;
}

namespace {

// The volume and file index that identify an entry, or nothing.
std::optional<std::pair<DWORD, uint64_t>> EntryIdentity(const std::string& Name) {
  const HANDLE H = ::CreateFileW(WideText(Name.empty() ? "." : Name).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (H == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION Info{};
  const bool Ok = ::GetFileInformationByHandle(H, &Info) != 0;
  ::CloseHandle(H);
  if (!Ok)
    return std::nullopt;
  return std::pair{Info.dwVolumeSerialNumber,
                   (static_cast<uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
}

} // namespace

bool SameEntry(const std::string& A, const std::string& B) {
  const auto IA = EntryIdentity(A);
  return IA && IA == EntryIdentity(B);
}

// A process may hold millions of handles.
uint32_t FilesToHold() noexcept { return 512; }

std::string HomeFolder() {
  const wchar_t* Home = ::_wgetenv(L"USERPROFILE");
  return Home != nullptr ? Utf8Text(Home) : std::string();
}

TFileOpResult ForeseeNewName(const std::string& NewName) {
  if (NameTooLong(NewName))
    return Failure(ERROR_FILENAME_EXCED_RANGE);
  if (const DWORD Error = FolderRefusal(NewName); Error != ERROR_SUCCESS)
    return Failure(Error);
  return {};
}

bool ListDirectory(const std::string& Dir, TDirListing& Entries, std::string* Reason) {
  Entries.Clear();
  WIN32_FIND_DATAW Data{};
  const TFind Find(JoinPath(Dir, "*.*"), Data);
  if (!Find.Found()) {
    const DWORD Error = ::GetLastError();
    if (Error == ERROR_FILE_NOT_FOUND)
      return true; // an empty root directory
    if (Reason != nullptr)
      *Reason = ErrorText(Error);
    return false;
  }

  do {
    const std::string Name = Utf8Text(Data.cFileName);
    if (IsDotOrDotDot(Name.c_str()) || IsTempCopyName(Name))
      continue;
    const uint32_t Attr = EntryAttr(Data.dwFileAttributes);
    if (Attr != 0 && !Entries.Add(Name, Attr))
      return ListingTooLarge(Reason);
  } while (Find.Next(Data));
  Entries.Sort();
  return true;
}

// Errors are reported on standard output; the system must not stop the run
// with a dialog box (a drive without a medium, a crash).
void InitProcess() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  ::SetConsoleCtrlHandler(RecordInterrupt, TRUE);
}

int InterruptSignal() noexcept { return static_cast<int>(InterruptedBy); }

std::string SignalText(int Signal) {
  switch (Signal) {
  case SIGINT:
    return "Ctrl+C";
  case SIGBREAK:
    return "Ctrl+Break";
  default:
    return "the console closing";
  }
}

} // namespace rtl
