// SPDX-License-Identifier: MIT
#include "../FileIdentity.h"
#include "../FileNames.h"
#include "Handle.h"
#include "Utf8.h"
#include "Win32Api.h"

namespace rtl {

using win32::THandle;

namespace {

uint64_t Wide(DWORD High, DWORD Low) { return (static_cast<uint64_t>(High) << 32) | Low; }

} // namespace

std::optional<TFileId> IdentityOf(const std::string& Name) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, and
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder open, so both can be seen and refused below.
  const THandle H(::CreateFileW(
      WideText(Name).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!H.Valid() || !::GetFileInformationByHandle(H.Get(), &Info) ||
      (Info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return std::nullopt;
  // The volume serial and the 64-bit file index name the file; the stamp holds the size and the
  // last write time in FILETIME units of 100 ns.
  return TFileId{Info.dwVolumeSerialNumber, Wide(Info.nFileIndexHigh, Info.nFileIndexLow),
                 TFileStamp{static_cast<int64_t>(Wide(Info.nFileSizeHigh, Info.nFileSizeLow)),
                            static_cast<int64_t>(Wide(Info.ftLastWriteTime.dwHighDateTime,
                                                      Info.ftLastWriteTime.dwLowDateTime))}};
}

bool IsRealFolder(const std::string& Name) {
  const DWORD A = ::GetFileAttributesW(WideText(Name).c_str());
  // A junction or other reparse point is not a real folder, so RemoveEmptyFolder never removes
  // one.
  return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (A & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool RemoveEmptyFolder(const std::string& Dir) {
  return IsRealFolder(Dir) && ::RemoveDirectoryW(WideText(Dir).c_str()) != 0;
}

} // namespace rtl
