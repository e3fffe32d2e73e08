// SPDX-License-Identifier: MIT
#include "../StateFiles.h"
#include "../FileNames.h"
#include "../FileSystem.h"
#include "ErrorText.h"
#include "Utf8.h"
#include "Win32Api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace rtl {

namespace {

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
  for (size_t At = 0; At <= Dir.size(); ++At) {
    if (At < Dir.size() && !IsSeparator(Dir[At]))
      continue;
    const std::string Part = Dir.substr(0, At);
    if (Part.empty() || Part.back() == ':' || IsSeparator(Part.back()))
      continue;
    Error = ::CreateDirectoryW(WideText(Part).c_str(), nullptr) ? ERROR_SUCCESS : ::GetLastError();
  }
  if (IsFolder(Dir))
    return true;
  Reason = ErrorText(Error == ERROR_SUCCESS ? ERROR_DIRECTORY : Error);
  return false;
}

// The folder under %LOCALAPPDATA% is the user's own already.
bool MakePrivateFolders(const std::string& Dir, std::string& Reason) { return MakeFolders(Dir, Reason); }

// Readers may share the file; no other writer may.
TAppendFile::TOpen TAppendFile::Open(const std::string& Name, std::string& Reason, bool New) {
  Close();
  const HANDLE H = ::CreateFileW(WideText(Name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                 New ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (H == INVALID_HANDLE_VALUE) {
    const DWORD Error = ::GetLastError();
    Reason = ErrorText(Error);
    return Error == ERROR_SHARING_VIOLATION ? TOpen::InUse : TOpen::Failed;
  }
  Handle = reinterpret_cast<intptr_t>(H);
  return TOpen::Opened;
}

bool TAppendFile::Append(std::string_view Bytes, std::string& Reason) {
  while (!Bytes.empty()) {
    DWORD Written = 0;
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
  if (!::GetFileAttributesExW(WideText(Name).c_str(), GetFileExInfoStandard, &Data) ||
      (Data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return std::nullopt;
  const auto Wide = [](DWORD High, DWORD Low) {
    return static_cast<int64_t>((static_cast<uint64_t>(High) << 32) | Low);
  };
  return TFileStamp{Wide(Data.nFileSizeHigh, Data.nFileSizeLow),
                    Wide(Data.ftLastWriteTime.dwHighDateTime, Data.ftLastWriteTime.dwLowDateTime)};
}

} // namespace rtl
