// SPDX-License-Identifier: MIT
#include "../FileNames.h"

namespace rtl {

const char PathDelim = '/';
const std::string_view PathSeparators = "/";

bool HoldsPathSeparator(std::string_view Name) noexcept { return Name.find('/') != std::string_view::npos; }

// Keeps the trailing slash, so "a/b.c" gives "a/"; a name with no slash gives an empty view.
std::string_view ExtractFilePath(std::string_view Name) noexcept {
  const size_t Slash = Name.rfind('/');
  return Slash == std::string_view::npos ? std::string_view() : Name.substr(0, Slash + 1);
}

// Whatever follows the path part: "a/b.c" gives "b.c", and "dir/" gives an empty view.
std::string_view ExtractFileName(std::string_view Name) noexcept {
  return Name.substr(ExtractFilePath(Name).size());
}

// Searches only the file-name part, so "x.d/b" has no extension; the result keeps the dot, and
// "b.tar.gz" gives ".gz".
std::string_view ExtractFileExt(std::string_view Name) noexcept {
  const std::string_view File = ExtractFileName(Name);
  const size_t Dot = File.rfind('.');
  return Dot == std::string_view::npos ? std::string_view() : File.substr(Dot);
}

// Absolute names share the root; a relative name is never shown relative.
std::string DrivePrefix(std::string_view Name) {
  return (!Name.empty() && Name.front() == '/') ? std::string("/") : std::string();
}

// Two relative names never match, because their prefix is empty; two absolute names always do.
bool SameDrive(std::string_view A, std::string_view B) {
  const std::string PA = DrivePrefix(A);
  return !PA.empty() && PA == DrivePrefix(B);
}

bool SameFileName(std::string_view A, std::string_view B) { return A == B; }

std::string NameAsCreated(std::string_view Name) { return std::string(Name); }
std::string FileNameKey(std::string_view Name) { return std::string(Name); }

std::string_view RootOf(std::string_view Name) noexcept {
  return Name.substr(0, !Name.empty() && Name.front() == '/' ? 1 : 0);
}

std::string JoinPath(std::string_view Dir, std::string_view Name) {
  std::string R(Dir);
  // Adds a slash only when Dir lacks one, so "a/" and "a" both join "b" as "a/b".
  if (R.empty() || R.back() != '/')
    R += '/';
  R += Name;
  return R;
}

} // namespace rtl
