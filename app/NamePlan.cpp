// SPDX-License-Identifier: MIT
#include "NamePlan.h"

#include "rtl/Exceptions.h"
#include "rtl/FileNames.h"
#include "rtl/FileStream.h"
#include "rtl/FileSystem.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace app {

namespace {

struct TPlannedName {
  bool Taken = false;
  std::string Holder; // the file on disk whose bytes the name would hold
};

// Keyed by rtl::FileNameKey, so that names the file system takes for one are one.
std::unordered_map<std::string, TPlannedName>& Plan() {
  static std::unordered_map<std::string, TPlannedName> P;
  return P;
}

// Names a real run has created so far.
std::unordered_set<std::string>& Created() {
  static std::unordered_set<std::string> C;
  return C;
}

const TPlannedName* Planned(const std::string& Name) {
  const auto It = Plan().find(rtl::FileNameKey(Name));
  return It == Plan().end() ? nullptr : &It->second;
}

// Where the bytes that Name would hold lie on disk now.
std::string Holder(const std::string& Name) {
  const TPlannedName* P = Planned(Name);
  return P != nullptr && P->Taken ? P->Holder : Name;
}

bool SameBytes(const std::string& A, const std::string& B) {
  constexpr int32_t Chunk = 64 * 1024;
  rtl::TFileStream SA(A, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  rtl::TFileStream SB(B, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  std::vector<uint8_t> BufA(Chunk);
  std::vector<uint8_t> BufB(Chunk);
  for (int64_t At = 0;;) {
    const int32_t GotA = SA.ReadAt(At, BufA.data(), Chunk);
    const int32_t GotB = SB.ReadAt(At, BufB.data(), Chunk);
    if (GotA != GotB || !std::equal(BufA.begin(), BufA.begin() + GotA, BufB.begin()))
      return false;
    if (GotA == 0)
      return true;
    At += GotA;
  }
}

} // namespace

bool NameTaken(const std::string& Name) {
  if (const TPlannedName* P = Planned(Name))
    return P->Taken;
  return rtl::EntryExists(Name);
}

bool CopiedBefore(const std::string& File, const std::string& Name) {
  // Two files with the same bytes copied in one run each get their own copy.
  const TPlannedName* P = Planned(Name);
  if (!NameTaken(Name) || (P != nullptr && P->Taken) || Created().contains(rtl::FileNameKey(Name)))
    return false;
  try {
    return SameBytes(Holder(File), Holder(Name));
  } catch (const rtl::Exception&) {
    return false;
  }
}

void PlanRename(const std::string& OldName, const std::string& NewName) {
  std::string Bytes = Holder(OldName);
  Plan()[rtl::FileNameKey(OldName)] = TPlannedName{};
  Plan()[rtl::FileNameKey(NewName)] = TPlannedName{true, std::move(Bytes)};
}

void PlanCopy(const std::string& OldName, const std::string& NewName) {
  Plan()[rtl::FileNameKey(NewName)] = TPlannedName{true, Holder(OldName)};
}

void RecordCreated(const std::string& NewName) { Created().insert(rtl::FileNameKey(NewName)); }

void ClearPlan() {
  Plan().clear();
  Created().clear();
}

} // namespace app
