// SPDX-License-Identifier: MIT
// The name rules every platform shares, built on the platform's own.
#include "FileNames.h"

#include <algorithm>
#include <vector>

namespace rtl {

std::string WithoutDetours(std::string_view Dir) {
  const std::string Prefix = DrivePrefix(Dir);
  std::string_view Rest = Dir.substr(Prefix.size());
  const bool Rooted = !Rest.empty() && (Rest.front() == PathDelim || Rest.front() == '/');
  std::vector<std::string_view> Parts;
  while (!Rest.empty()) {
    // Both PathDelim and '/' split parts; when neither is found, min gives npos and the rest is
    // one part.
    const size_t End = std::min(Rest.find(PathDelim), Rest.find('/'));
    const std::string_view Part = Rest.substr(0, End);
    // A ".." drops the part before it unless none is left or that part is itself "..". On a rooted
    // name a ".." with nothing before it is dropped, while on a relative name it is kept:
    // "a/../../b" becomes "../b/".
    if (Part == ".." && !Parts.empty() && Parts.back() != "..")
      Parts.pop_back();
    else if (!Part.empty() && Part != "." && !(Part == ".." && Rooted))
      Parts.push_back(Part);
    Rest.remove_prefix(End == std::string_view::npos ? Rest.size() : End + 1);
  }
  // The result always ends in a separator, as in "/x/./y/../z" becoming "/x/z/". A relative Dir
  // with no parts gives just the prefix.
  std::string R = Prefix + (Rooted ? std::string(1, PathDelim) : std::string());
  for (const std::string_view Part : Parts)
    R.append(Part).push_back(PathDelim);
  return R;
}

} // namespace rtl
