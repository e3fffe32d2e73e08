// SPDX-License-Identifier: MIT
#include "../FileIdentity.h"
#include "../FileNames.h"

#include "../TestSeams.h"

#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

std::optional<TFileId> IdentityOf(const std::string& Name) {
  struct stat St {};
  // lstat does not follow a symbolic link, so a link, a folder or any other non-regular file gets
  // no identity.
  if (::lstat(Name.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
    return std::nullopt;
  // The time is folded into nanoseconds: 2 seconds and 5 nanoseconds give 2000000005.
  return TFileId{static_cast<uint64_t>(St.st_dev), static_cast<uint64_t>(St.st_ino),
                 TFileStamp{static_cast<int64_t>(St.st_size),
                            static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec}};
}

bool IsRealFolder(const std::string& Name) {
  struct stat St {};
  return ::lstat(Name.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool RemoveEmptyFolder(const std::string& Dir) {
  if (!IsRealFolder(Dir) || ::rmdir(Dir.c_str()) != 0)
    return false;
  // Only a removal that succeeded counts as a disk step.
  seam::StepDone();
  return true;
}

} // namespace rtl
