// SPDX-License-Identifier: MIT
// Linked into a copy of the program that meets the file system exFAT and
// FAT are through FUSE: renameat2 refuses RENAME_NOREPLACE, hard links are
// refused, there are no unnamed files and no access lists.
#include "rtl/TestSeams.h"
#include "rtl/posix/SystemCalls.h"

#include <cerrno>
#include <string_view>

namespace {

const bool Applied = [] {
  rtl::seam::NoUnnamedTempFile = true;
  rtl::seam::Renameat2 = [](int, const char*, int, const char*, unsigned) {
    errno = EINVAL;
    return -1;
  };
  rtl::seam::Link = [](const char*, const char*) {
    errno = EPERM;
    return -1;
  };
  rtl::seam::Linkat = [](int, const char*, int, const char*, int) {
    errno = EPERM;
    return -1;
  };
  rtl::seam::Fsetxattr = [](int Fd, const char* Name, const void* Value, size_t Size, int Flags) {
    if (std::string_view(Name).starts_with("system."))
      return errno = EOPNOTSUPP, -1;
    return ::fsetxattr(Fd, Name, Value, Size, Flags);
  };
  return true;
}();

} // namespace
