// SPDX-License-Identifier: MIT
#include "../FileNames.h"
#include "../NameCompare.h"
#include "Utf8.h"

namespace rtl {

const char PathDelim = '\\';
const std::string_view PathSeparators = "\\/:";

bool HoldsPathSeparator(std::string_view Name) noexcept {
  return Name.find_first_of(PathSeparators) != std::string_view::npos;
}

namespace {

// A backslash ends a directory name; a colon ends a drive prefix.
size_t PathPartSize(std::string_view Name) noexcept {
  const size_t Delim = Name.find_last_of("\\:");
  return Delim == std::string_view::npos ? 0 : Delim + 1;
}

bool IsDriveRelative(std::string_view Name) noexcept {
  return Name.size() >= 2 && Name[1] == ':' && (Name.size() == 2 || Name[2] != '\\');
}

} // namespace

std::string_view ExtractFilePath(std::string_view Name) noexcept {
  return Name.substr(0, PathPartSize(Name));
}

std::string_view ExtractFileName(std::string_view Name) noexcept { return Name.substr(PathPartSize(Name)); }

std::string_view ExtractFileExt(std::string_view Name) noexcept {
  const std::string_view File = ExtractFileName(Name);
  const size_t Dot = File.rfind('.');
  return Dot == std::string_view::npos ? std::string_view() : File.substr(Dot);
}

// "C:" for a name on a drive; "\\server\share" for a network name; empty
// for a name relative to the current directory or to the root of its drive.
std::string DrivePrefix(std::string_view Name) {
  if (Name.size() >= 2 && Name[1] == ':')
    return std::string(Name.substr(0, 2));
  if (Name.substr(0, 2) == "\\\\") {
    const size_t ServerEnd = Name.find('\\', 2);
    if (ServerEnd == std::string_view::npos)
      return std::string(Name);
    return std::string(Name.substr(0, Name.find('\\', ServerEnd + 1)));
  }
  return {};
}

// "C:a.jpg" names a file in the current directory of drive C, wherever that
// is: like every relative name it is shown as given.
bool SameDrive(std::string_view A, std::string_view B) {
  if (IsDriveRelative(A) || IsDriveRelative(B))
    return false;
  const std::string PA = DrivePrefix(A);
  return !PA.empty() && SameName(PA, DrivePrefix(B));
}

bool SameFileName(std::string_view A, std::string_view B) { return SameName(A, B); }

std::string NameAsCreated(std::string_view Name) {
  const size_t Keep = Name.find_last_not_of(" .");
  const size_t PathSize = PathPartSize(Name);
  if (Keep != std::string_view::npos && Keep + 1 > PathSize)
    Name = Name.substr(0, Keep + 1);
  return Utf8Text(WideText(Name));
}
std::string FileNameKey(std::string_view Name) { return FoldName(Name); }

std::string_view RootOf(std::string_view Name) noexcept {
  const auto IsDelim = [](char C) { return C == '\\' || C == '/'; };
  if (Name.size() >= 3 && Name[1] == ':' && IsDelim(Name[2]))
    return Name.substr(0, 3);
  if (Name.size() >= 3 && IsDelim(Name[0]) && IsDelim(Name[1]) && !IsDelim(Name[2]))
    return Name.substr(0, 2);
  return {};
}

std::string JoinPath(std::string_view Dir, std::string_view Name) {
  std::string R(Dir);
  if (R.empty() || R.back() != '\\')
    R += '\\';
  R += Name;
  return R;
}

} // namespace rtl
