// SPDX-License-Identifier: MIT
#include "ProcessFile.h"
#include "Settings.h"
#include "rtl/FileNames.h"

#include <algorithm>
#include <vector>

namespace app {

namespace {

std::vector<std::string_view> DirectoryNames(std::string_view Name) {
  std::string_view Dir = rtl::ExtractFilePath(Name);
  Dir.remove_prefix(std::min(Dir.size(), rtl::DrivePrefix(Name).size()));
  std::vector<std::string_view> Parts;
  while (!Dir.empty()) {
    const size_t Delim = Dir.find(rtl::PathDelim);
    const std::string_view Part = Dir.substr(0, Delim);
    if (!Part.empty())
      Parts.push_back(Part);
    Dir.remove_prefix(Delim == std::string_view::npos ? Dir.size() : Delim + 1);
  }
  return Parts;
}

// The start folder with its separator at the end, made once per folder:
// every line of a run names a file.
const std::string& StartBase() {
  thread_local std::string Dir;
  thread_local std::string Base;
  if (Base.empty() || Dir != Settings.StartDir) {
    Dir = Settings.StartDir;
    Base = rtl::JoinPath(Dir, "");
  }
  return Base;
}

} // namespace

std::string RelativeName(std::string_view Name) {
  const std::string& Base = StartBase();
  if (!rtl::SameDrive(Base, Name))
    return std::string(Name);
  // The usual case, a file of the start folder itself, spelt as it is.
  if (const std::string_view Rest = Name.substr(std::min(Name.size(), Base.size()));
      Name.starts_with(Base) && !Rest.empty() && !rtl::HoldsPathSeparator(Rest))
    return std::string(Rest);
  const std::vector<std::string_view> From = DirectoryNames(Base);
  const std::vector<std::string_view> To = DirectoryNames(Name);
  size_t Common = 0;
  while (Common < From.size() && Common < To.size() && rtl::SameFileName(From[Common], To[Common]))
    ++Common;
  std::string R;
  for (size_t I = Common; I < From.size(); ++I)
    R.append("..").push_back(rtl::PathDelim);
  for (size_t I = Common; I < To.size(); ++I)
    R.append(To[I]).push_back(rtl::PathDelim);
  return R.append(rtl::ExtractFileName(Name));
}

} // namespace app
