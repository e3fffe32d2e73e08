// SPDX-License-Identifier: MIT
#include "CopyAttributes.h"
#include "ErrorText.h"
#include "SystemCalls.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace rtl::posix {

namespace {

// The access list is an extended attribute the kernel keeps in step with
// the mode's group bits: set after the mode, never copied blindly.
constexpr const char* AccessList = "system.posix_acl_access";

// Collects what the copy lacks, in one line.
class TLacks {
public:
  explicit TLacks(std::string& AText) : Text(AText) {}
  void Add(std::string_view What, int Error) {
    Text.append(Text.empty() ? "" : "; ").append("the copy lacks its ").append(What);
    Text.append(": ").append(ErrorText(Error));
  }

private:
  std::string& Text;
};

// Reads a value or a list whose size the first call tells; another writer
// may grow it between the two calls (ERANGE), so it tries again.
template <typename TRead> bool ReadSized(std::string& Value, TRead Read) {
  for (int Try = 0; Try < 4; ++Try) {
    const ssize_t Size = Read(nullptr, 0);
    if (Size < 0)
      return false;
    Value.resize(static_cast<size_t>(Size));
    if (Size == 0) // the usual photo: no attributes, no second call
      return true;
    const ssize_t Got = Read(Value.data(), Value.size());
    if (Got >= 0) {
      Value.resize(static_cast<size_t>(Got));
      return true;
    }
    if (errno != ERANGE)
      return false;
  }
  return false;
}

bool ReadAttribute(int Fd, const char* Name, std::string& Value) {
  return ReadSized(Value, [&](char* Buf, size_t Size) { return ::fgetxattr(Fd, Name, Buf, Size); });
}

std::vector<std::string> AttributeNames(int Fd) {
  std::string List;
  std::vector<std::string> Names;
  if (!ReadSized(List, [&](char* Buf, size_t Size) { return ::flistxattr(Fd, Buf, Size); }))
    return Names;
  for (size_t At = 0; At < List.size();) {
    const size_t End = List.find('\0', At);
    Names.emplace_back(List, At, End == std::string::npos ? std::string::npos : End - At);
    At = End == std::string::npos ? List.size() : End + 1;
  }
  return Names;
}

// As root the copy gets the original's owner and group; anyone may give it
// a group they are a member of. The kernel clears set-id bits on a change.
// A file system without owners (FAT) may refuse and still show the right
// ones: only a copy that shows another owner lacks it. Now is the copy's
// stat, brought up to date.
void CopyOwner(int Out, const struct stat& St, struct stat& Now, TLacks& Lacks) {
  static const bool Root = ::geteuid() == 0;
  if ((!Root || Now.st_uid == St.st_uid) && Now.st_gid == St.st_gid)
    return; // the usual copy: made by the photo's owner
  // Refused for a group the user is not in: the copy keeps the user's.
  const bool Done = ::fchown(Out, Root ? St.st_uid : static_cast<uid_t>(-1), St.st_gid) == 0;
  const int Error = errno;
  if (::fstat(Out, &Now) != 0) {
    Now.st_uid = ~St.st_uid; // unknown: no set-id bits then
    Now.st_gid = ~St.st_gid;
  }
  if (Root && !Done && (Now.st_uid != St.st_uid || Now.st_gid != St.st_gid))
    Lacks.Add("owner", Error);
}

// user.* is the user's own; security.* and trusted.* go where the process
// may set them. system.* belongs to the file system (the access list is
// set on its own, after the mode).
void CopyExtendedAttributes(int In, int Out, TLacks& Lacks) {
  int Lost = 0;
  for (const std::string& Name : AttributeNames(In)) {
    std::string Value;
    if (Name.starts_with("system.") || !ReadAttribute(In, Name.c_str(), Value))
      continue;
    if (seam::Fsetxattr(Out, Name.c_str(), Value.data(), Value.size(), 0) != 0 && Name.starts_with("user."))
      Lost = errno;
  }
  if (Lost != 0)
    Lacks.Add("extended attributes", Lost);
}

// Set-id bits stay only with the owner or group they were given for.
mode_t ModeFor(const struct stat& Now, const struct stat& St) {
  mode_t Mode = St.st_mode & 07777;
  if (Now.st_uid != St.st_uid)
    Mode &= ~static_cast<mode_t>(S_ISUID);
  if (Now.st_gid != St.st_gid)
    Mode &= ~static_cast<mode_t>(S_ISGID);
  return Mode;
}

int SetMode(int Out, mode_t Mode) {
  if (seam::Fchmod(Out, Mode) == 0 || RefusedByFileSystem(errno))
    return 0; // a file system without modes leaves the copy at 0600
  return errno;
}

// Mode first: setting the access list then puts its mask into the group
// bits. A copy that cannot carry the list keeps only the owner's access,
// so that the group bits (the mask) give nobody what the list withheld.
int CopyModeAndAccessList(int In, int Out, const struct stat& St, const struct stat& Now, TLacks& Lacks) {
  std::string List;
  const bool HasList = ReadAttribute(In, AccessList, List);
  // One inherited from the folder's default goes; asking first costs less
  // than a removal, which writes the file's metadata.
  if (::fgetxattr(Out, AccessList, nullptr, 0) >= 0)
    (void)::fremovexattr(Out, AccessList);
  const mode_t Mode = ModeFor(Now, St);
  if (const int Error = SetMode(Out, Mode))
    return Error;
  if (!HasList)
    return 0;
  // ntfs-3g without access lists takes one and keeps nothing: read it back.
  std::string Kept;
  const bool Set = seam::Fsetxattr(Out, AccessList, List.data(), List.size(), 0) == 0;
  const int Error = Set ? EOPNOTSUPP : errno;
  if (Set && ReadAttribute(Out, AccessList, Kept) && Kept == List)
    return 0;
  Lacks.Add("access list", Error);
  return SetMode(Out, Mode & 0700);
}

} // namespace

bool RefusedByFileSystem(int Error) noexcept {
  return Error == EPERM || Error == ENOSYS || Error == EINVAL || Error == EOPNOTSUPP; // ENOTSUP too
}

int CopyAttributes(int In, int Out, const struct stat& St, std::string& Warning) {
  TLacks Lacks(Warning);
  struct stat Now {};
  if (::fstat(Out, &Now) != 0)
    return errno;
  CopyOwner(Out, St, Now, Lacks);
  CopyExtendedAttributes(In, Out, Lacks);
  if (const int Error = CopyModeAndAccessList(In, Out, St, Now, Lacks))
    return Error;
  const timespec Times[2] = {St.st_atim, St.st_mtim};
  if (::futimens(Out, Times) != 0 && !RefusedByFileSystem(errno))
    return errno;
  return 0;
}

int SetCopySize(int Out, off_t Size) {
  if (seam::Ftruncate(Out, Size) == 0)
    return 0;
  const int Error = errno;
  struct stat St {};
  if (!RefusedByFileSystem(Error) || ::fstat(Out, &St) != 0)
    return Error;
  if (St.st_size == Size)
    return 0;
  if (St.st_size > Size)
    return Error;
  const char Zero = 0;
  return ::pwrite(Out, &Zero, 1, Size - 1) == 1 ? 0 : errno;
}

} // namespace rtl::posix
