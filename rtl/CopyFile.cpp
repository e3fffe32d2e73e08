// SPDX-License-Identifier: MIT
#include "FileSystem.h"

namespace rtl {

// The steps of a copy in a row: publishing flushes the one copy first.
TFileOpResult CopyFile(const std::string& OldName, const std::string& NewName) {
  std::unique_ptr<TStagedCopy> Staged;
  if (TFileOpResult R = StageCopy(OldName, NewName, Staged); R.Status != TFileOpStatus::Done)
    return R;
  return PublishStaged(*Staged, NewName);
}

} // namespace rtl
