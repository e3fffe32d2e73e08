// SPDX-License-Identifier: MIT
#include "JournalStore.h"

#include "rtl/DirListing.h"
#include "rtl/Exceptions.h"
#include "rtl/FileNames.h"
#include "rtl/FileStream.h"
#include "rtl/FileSystem.h"

#include <algorithm>
#include <cstdio>

namespace app {

namespace {

constexpr std::string_view JournalExt = JournalExtension;
// A journal of a million moves takes some 150 MB; anything larger is no
// journal, and reading it could take more memory than the run has.
constexpr int64_t LargestJournal = int64_t{256} << 20;

// FNV-1a over the name as the file system compares it.
std::string FolderHash(const std::string& Folder) {
  uint64_t H = 14695981039346656037ULL;
  for (const char C : rtl::FileNameKey(Folder)) {
    H ^= static_cast<unsigned char>(C);
    H *= 1099511628211ULL;
  }
  char Buf[17] = {};
  std::snprintf(Buf, sizeof Buf, "%016llx", static_cast<unsigned long long>(H));
  return Buf;
}

// The journals of the store, oldest first, or those whose name ends with
// Ending.
std::vector<std::string> ListJournals(const std::string& Store, std::string_view Ending) {
  std::vector<std::string> R;
  rtl::TDirListing Entries;
  if (Store.empty() || !rtl::ListDirectory(Store, Entries))
    return R;
  for (size_t I = 0; I < Entries.Count(); ++I)
    if (const rtl::TSearchRec E = Entries[I]; (E.Attr & rtl::faDirectory) == 0 && E.Name.ends_with(Ending))
      R.push_back(rtl::JoinPath(Store, E.Name));
  std::sort(R.begin(), R.end());
  return R;
}

std::string ReadBytes(rtl::TFileStream& S, int64_t From) {
  std::string R(static_cast<size_t>(S.GetSize() - From), '\0');
  for (size_t Got = 0; Got < R.size();) {
    const auto Want = static_cast<int32_t>(std::min<size_t>(R.size() - Got, size_t{1} << 24));
    const int32_t N =
        S.ReadAt(From + static_cast<int64_t>(Got), reinterpret_cast<uint8_t*>(R.data() + Got), Want);
    if (N <= 0) {
      R.resize(Got);
      break;
    }
    Got += static_cast<size_t>(N);
  }
  return R;
}

} // namespace

std::string JournalFolder() { return rtl::StateFolder("snapstamp"); }

std::string NewJournalName(const std::string& Folder) {
  return rtl::JoinPath(JournalFolder(),
                       rtl::UniqueTimeName() + "-" + FolderHash(Folder) + std::string(JournalExt));
}

std::vector<std::string> JournalsOf(const std::string& Folder) {
  std::vector<std::string> R =
      ListJournals(JournalFolder(), "-" + FolderHash(Folder) + std::string(JournalExt));
  std::reverse(R.begin(), R.end());
  return R;
}

std::vector<std::string> AllJournals() {
  std::vector<std::string> R = ListJournals(JournalFolder(), JournalExt);
  std::reverse(R.begin(), R.end());
  return R;
}

std::optional<TJournalRecord> ReadJournal(const std::string& Name, std::string& Why) {
  try {
    rtl::TFileStream S(Name, rtl::fmOpenRead | rtl::fmShareDenyNone);
    if (S.GetSize() > LargestJournal) {
      Why = "it is too large for a journal";
      return std::nullopt;
    }
    return ReadJournalText(ReadBytes(S, 0), Why);
  } catch (const rtl::Exception& E) {
    Why = E.GetReason().empty() ? E.GetMessage() : E.GetReason();
    return std::nullopt;
  }
}

bool JournalClosed(const std::string& Name) {
  try {
    rtl::TFileStream S(Name, rtl::fmOpenRead | rtl::fmShareDenyNone);
    const std::string Tail = ReadBytes(S, std::max<int64_t>(0, S.GetSize() - 16));
    return Tail.ends_with("\nend\n") || Tail.ends_with("\nundone\n");
  } catch (const rtl::Exception&) {
    return false;
  }
}

void PruneJournals(const std::string& Store) {
  const std::vector<std::string> All = ListJournals(Store, JournalExt);
  std::string Reason;
  for (size_t I = 0; I + JournalsKept < All.size(); ++I)
    if (JournalClosed(All[I]))
      rtl::RemoveFile(All[I], Reason);
}

} // namespace app
