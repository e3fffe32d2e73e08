// SPDX-License-Identifier: MIT
#include "../StateFiles.h"
#include "../FileNames.h"
#include "../FileSystem.h"
#include "ErrorText.h"
#include "Handle.h"
#include "Utf8.h"
#include "Win32Api.h"

#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace rtl {

using win32::THandle;

namespace {

// GetEnvironmentVariableW returns the length without the terminating zero when the value fits, and
// the size needed with it when the buffer is too small. So N < size means success, and otherwise
// the buffer grows to N and the call is repeated. For example, a 300-unit value first returns 301
// and then 300. An unset variable, or one with an empty value, gives an empty string.
std::string FromEnvironment(const wchar_t* Variable) {
  std::wstring Buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD N = ::GetEnvironmentVariableW(Variable, Buf.data(), static_cast<DWORD>(Buf.size()));
    if (N == 0)
      return {};
    if (N < Buf.size()) {
      Buf.resize(N);
      return Utf8Text(Buf);
    }
    Buf.resize(N);
  }
}

bool IsSeparator(char C) { return C == '\\' || C == '/'; }

// "C:\..." or "\\server\share\...": a folder named independently of the
// current one.
bool IsAbsolute(const std::string& Name) {
  return (Name.size() >= 3 && Name[1] == ':' && IsSeparator(Name[2])) ||
         (Name.size() >= 2 && IsSeparator(Name[0]) && IsSeparator(Name[1]));
}

bool IsFolder(const std::string& Name) {
  const DWORD Attributes = ::GetFileAttributesW(WideText(Name).c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

long ProcessId() noexcept { return static_cast<long>(::GetCurrentProcessId()); }

// A missing or relative LOCALAPPDATA yields an empty name rather than a folder that would be
// resolved against the current directory.
std::string StateFolder(const std::string& App) {
  const std::string Local = FromEnvironment(L"LOCALAPPDATA");
  return IsAbsolute(Local) ? JoinPath(Local, App) : std::string();
}

// The folders on the way may exist already or be out of reach (a share's
// root); only the last one counts.
bool MakeFolders(const std::string& Dir, std::string& Reason) {
  if (IsFolder(Dir))
    return true; // every run but the first
  DWORD Error = ERROR_SUCCESS;
  // Tries every prefix that ends just before a separator, and then the whole name. For "C:\A\B"
  // that is "C:\A" and then "C:\A\B". Error keeps only the last attempt's code, so an
  // ERROR_ALREADY_EXISTS for a parent does not decide the result.
  for (size_t At = 0; At <= Dir.size(); ++At) {
    if (At < Dir.size() && !IsSeparator(Dir[At]))
      continue;
    const std::string Part = Dir.substr(0, At);
    // Skips the drive ("C:"), the empty prefix before a leading separator and prefixes ending in a
    // doubled separator, which name nothing that can be created.
    if (Part.empty() || Part.back() == ':' || IsSeparator(Part.back()))
      continue;
    Error = ::CreateDirectoryW(WideText(Part).c_str(), nullptr) ? ERROR_SUCCESS : ::GetLastError();
  }
  if (IsFolder(Dir))
    return true;
  // If the last creation reported success but Dir is still no folder, ERROR_DIRECTORY supplies the
  // reason.
  Reason = ErrorText(Error == ERROR_SUCCESS ? ERROR_DIRECTORY : Error);
  return false;
}

namespace {

// Whether Sid is the process's user, or the owner its new files get (the
// Administrators group for an elevated process).
bool IsOwnSid(PSID Sid) {
  HANDLE Raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &Raw))
    return false;
  const THandle Token(Raw);
  for (const TOKEN_INFORMATION_CLASS Class : {TokenUser, TokenOwner}) {
    // A class whose GetTokenInformation call fails, including one that needs more than this
    // buffer, is skipped. The result is false if neither SID matches.
    alignas(8) BYTE Buf[256] = {};
    DWORD Length = 0;
    if (!::GetTokenInformation(Token.Get(), Class, Buf, sizeof Buf, &Length))
      continue;
    PSID Own = Class == TokenUser ? reinterpret_cast<TOKEN_USER*>(Buf)->User.Sid
                                  : reinterpret_cast<TOKEN_OWNER*>(Buf)->Owner;
    if (::EqualSid(Sid, Own))
      return true;
  }
  return false;
}

// Looked at through the open handle: never a reparse point, the kind
// asked for, and owned by the process's user.
TOwnership OwnershipOf(HANDLE H, bool Folder) {
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!::GetFileInformationByHandle(H, &Info))
    return TOwnership::Unknown;
  // The checks run in order: a link first, then the kind, then the owner. A reparse point is
  // reported as Link even when it points to a private folder.
  if ((Info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return TOwnership::Link;
  if (((Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != Folder)
    return TOwnership::WrongKind;
  PSID Owner = nullptr;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  if (::GetSecurityInfo(H, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &Owner, nullptr, nullptr, nullptr,
                        &Descriptor) != ERROR_SUCCESS)
    return TOwnership::Unknown;
  // Owner points into Descriptor, which GetSecurityInfo allocated, so the comparison must come
  // before LocalFree.
  const bool Own = IsOwnSid(Owner);
  ::LocalFree(Descriptor);
  return Own ? TOwnership::Private : TOwnership::Foreign;
}

// Opens Name itself, not what a reparse point leads to.
HANDLE OpenNoLink(const std::string& Name, DWORD Access, DWORD Share, DWORD Create, DWORD Flags) {
  // READ_CONTROL is always added for GetSecurityInfo and FILE_READ_ATTRIBUTES for
  // GetFileInformationByHandle, so OwnershipOf works on any handle this opens.
  return ::CreateFileW(WideText(Name).c_str(), Access | READ_CONTROL | FILE_READ_ATTRIBUTES, Share, nullptr,
                       Create, Flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

TOwnership FailedOpen(DWORD Error) {
  // Only a missing file or path counts as Missing. Denied access, sharing violations and any other
  // error give Unknown.
  return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND ? TOwnership::Missing
                                                                        : TOwnership::Unknown;
}

} // namespace

bool MakePrivateFolders(const std::string& Dir, std::string& Reason) {
  if (!MakeFolders(Dir, Reason))
    return false;
  // A folder that already existed but is a link, or belongs to another account, fails here with an
  // access-denied reason.
  if (FolderOwnership(Dir) == TOwnership::Private)
    return true;
  Reason = ErrorText(ERROR_ACCESS_DENIED);
  return false;
}

TOwnership FolderOwnership(const std::string& Dir) {
  // Access 0 with FILE_FLAG_BACKUP_SEMANTICS opens a directory handle that is enough for the
  // attribute and owner queries.
  const THandle H(OpenNoLink(Dir, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS));
  return H.Valid() ? OwnershipOf(H.Get(), true) : FailedOpen(::GetLastError());
}

TOwnership ReadOwnFile(const std::string& Name, TReadPart Part, int64_t Most, std::string& Text,
                       std::string& Reason) {
  Text.clear();
  const THandle H(OpenNoLink(Name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL));
  if (!H.Valid()) {
    const DWORD Error = ::GetLastError();
    Reason = ErrorText(Error);
    return FailedOpen(Error);
  }
  LARGE_INTEGER Size{};
  const TOwnership Why = OwnershipOf(H.Get(), false);
  // A file that is not private is never read and returns its ownership. A private file whose size
  // cannot be read returns Unknown. Text stays empty in both cases.
  if (Why != TOwnership::Private || !::GetFileSizeEx(H.Get(), &Size))
    return Why == TOwnership::Private ? TOwnership::Unknown : Why;
  // Most caps the bytes read. Tail reads the last Want bytes: with a size of 10000 and Most at
  // 4096, reading starts at 5904. Head starts at 0.
  const int64_t Want = std::min<int64_t>(Size.QuadPart, Most);
  LARGE_INTEGER From{};
  From.QuadPart = Part == TReadPart::Tail ? Size.QuadPart - Want : 0;
  Text.resize(static_cast<size_t>(Want));
  DWORD Got = 0;
  // A failed seek empties Text, so the loop reads nothing and the result is Private with no text.
  if (!::SetFilePointerEx(H.Get(), From, nullptr, FILE_BEGIN))
    Text.clear();
  // Each ReadFile asks for at most 1 GiB so the count fits a DWORD. A failed or empty read keeps
  // only the bytes already received.
  for (size_t At = 0; At < Text.size(); At += Got)
    if (!::ReadFile(H.Get(), Text.data() + At,
                    static_cast<DWORD>(std::min<size_t>(Text.size() - At, 1U << 30)), &Got, nullptr) ||
        Got == 0) {
      Text.resize(At);
      break;
    }
  return Why;
}

namespace {

// The size of the file up to and with its last line end.
std::optional<int64_t> WholeLines(HANDLE H) {
  LARGE_INTEGER Size{};
  if (!::GetFileSizeEx(H, &Size))
    return std::nullopt;
  char Buf[4096];
  // Scans backwards in 4 KiB blocks and returns the offset just past the last '\n'. With a size of
  // 5000 and the last '\n' at 4990, the first block starts at 904, the byte is found at index
  // 4086, and the result is 904 + 4086 + 1 = 4991. A file without '\n' gives 0.
  for (int64_t End = Size.QuadPart; End > 0;) {
    const int64_t From = std::max<int64_t>(0, End - static_cast<int64_t>(sizeof Buf));
    LARGE_INTEGER At{};
    At.QuadPart = From;
    DWORD Got = 0;
    if (!::SetFilePointerEx(H, At, nullptr, FILE_BEGIN) ||
        !::ReadFile(H, Buf, static_cast<DWORD>(End - From), &Got, nullptr) || Got != End - From)
      return std::nullopt;
    for (DWORD I = Got; I-- > 0;)
      if (Buf[I] == '\n')
        return From + I + 1;
    End = From;
  }
  return 0;
}

// Cuts the bytes after the last line end, which only a write cut short
// leaves, and leaves the file pointer at the end: the handle is the only
// one that writes, so every write then appends.
bool CutTornLine(HANDLE H) {
  const std::optional<int64_t> Whole = WholeLines(H);
  LARGE_INTEGER At{};
  At.QuadPart = Whole.value_or(0);
  // If WholeLines fails, nothing is cut and the result is false. For "a\nb" the file becomes
  // "a\n".
  return Whole && ::SetFilePointerEx(H, At, nullptr, FILE_BEGIN) && ::SetEndOfFile(H);
}

} // namespace

// Readers may share the file; no other writer may.
TAppendFile::TOpen TAppendFile::Open(const std::string& Name, std::string& Reason, bool New) {
  // Closing first keeps a reopened object from holding its earlier handle.
  Close();
  // A new file only needs to append. An existing one also needs read access for WholeLines and
  // write access for SetEndOfFile.
  const DWORD Access = New ? FILE_APPEND_DATA : GENERIC_READ | GENERIC_WRITE;
  THandle H(
      OpenNoLink(Name, Access, FILE_SHARE_READ, New ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  if (!H.Valid()) {
    const DWORD Error = ::GetLastError();
    Reason = ErrorText(Error);
    // Another writer shares only reading, so its open handle shows up here as a sharing violation.
    return Error == ERROR_SHARING_VIOLATION ? TOpen::InUse : TOpen::Failed;
  }
  // CREATE_NEW fails on an existing name, so a new file was just made by this call and skips the
  // ownership check.
  if (!New && OwnershipOf(H.Get(), false) != TOwnership::Private) {
    Reason = ErrorText(ERROR_ACCESS_DENIED);
    return TOpen::Failed;
  }
  if (!New && !CutTornLine(H.Get())) {
    Reason = ErrorText(::GetLastError());
    return TOpen::Failed;
  }
  // Release keeps THandle from closing the handle; from here Handle owns it until Close.
  Handle = reinterpret_cast<intptr_t>(H.Release());
  return TOpen::Opened;
}

// A writer lets no other one share the file.
bool TAppendFile::HeldElsewhere(const std::string& Name) {
  const THandle H(::CreateFileW(WideText(Name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // A missing file or any other error counts as not held. The probe handle, if it opens, closes at
  // the end of the scope.
  return !H.Valid() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

bool TAppendFile::Append(std::string_view Bytes, std::string& Reason) {
  while (!Bytes.empty()) {
    DWORD Written = 0;
    // Loops over partial writes with at most 1 GiB per call. A write that reports zero bytes is
    // treated as a failure.
    const DWORD Want = static_cast<DWORD>(std::min<size_t>(Bytes.size(), 1U << 30));
    if (!::WriteFile(reinterpret_cast<HANDLE>(Handle), Bytes.data(), Want, &Written, nullptr) ||
        Written == 0) {
      Reason = ErrorText(::GetLastError());
      return false;
    }
    Bytes.remove_prefix(Written);
  }
  return true;
}

void TAppendFile::Close() noexcept {
  // -1 marks no open handle, which makes a second Close do nothing.
  if (Handle != -1)
    ::CloseHandle(reinterpret_cast<HANDLE>(Handle));
  Handle = -1;
}

bool RemoveFile(const std::string& Name, std::string& Reason) {
  if (::DeleteFileW(WideText(Name).c_str()))
    return true;
  Reason = ErrorText(::GetLastError());
  return false;
}

std::optional<TFileStamp> StampOf(const std::string& Name) {
  WIN32_FILE_ATTRIBUTE_DATA Data{};
  // Directories and reparse points give no stamp.
  if (!::GetFileAttributesExW(WideText(Name).c_str(), GetFileExInfoStandard, &Data) ||
      (Data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return std::nullopt;
  // Joins two 32-bit halves. The time stays in raw FILETIME ticks of 100 ns.
  const auto Wide = [](DWORD High, DWORD Low) {
    return static_cast<int64_t>((static_cast<uint64_t>(High) << 32) | Low);
  };
  return TFileStamp{Wide(Data.nFileSizeHigh, Data.nFileSizeLow),
                    Wide(Data.ftLastWriteTime.dwHighDateTime, Data.ftLastWriteTime.dwLowDateTime)};
}

} // namespace rtl
