// SPDX-License-Identifier: MIT
#include "FileIdentity.h"
#include "FileNames.h"

namespace rtl {

bool NoLinkOnTheWay(const std::string& Folder, const std::string& Name) {
  // Prefix ends in a separator, so only names strictly below Folder pass: "/a/bc" does not begin
  // with "/a/b/".
  const std::string Prefix = JoinPath(Folder, "");
  if (!IsRealFolder(Folder) || Name.size() <= Prefix.size() ||
      !SameFileName(Name.substr(0, Prefix.size()), Prefix))
    return false;
  // Each separator after the prefix ends a folder on the way, which must be real; the last part
  // after the final separator is never checked.
  for (size_t At = Name.find(PathDelim, Prefix.size()); At != std::string::npos;
       At = Name.find(PathDelim, At + 1))
    if (!IsRealFolder(Name.substr(0, At)))
      return false;
  return true;
}

} // namespace rtl
