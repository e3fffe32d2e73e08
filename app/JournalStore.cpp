// SPDX-License-Identifier: MIT
#include "JournalStore.h"

#include "rtl/DirListing.h"
#include "rtl/Exceptions.h"
#include "rtl/FileNames.h"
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

// Why an entry that is not the user's alone cannot be trusted.
std::string OwnershipWords(rtl::TOwnership O, bool Folder, const std::string& Reason) {
  switch (O) {
  case rtl::TOwnership::Link:
    return "it is a symbolic link";
  case rtl::TOwnership::WrongKind:
    return Folder ? "it is not a folder" : "it is not a regular file";
  case rtl::TOwnership::Foreign:
    return "it belongs to another user";
  case rtl::TOwnership::Shared:
    return "it can be written by others";
  default:
    return Reason;
  }
}

// Whether O says the entry is there and someone else could have made it
// say what it says.
bool Untrusted(rtl::TOwnership O) {
  return O != rtl::TOwnership::Private && O != rtl::TOwnership::Missing && O != rtl::TOwnership::Unknown;
}

// The last bytes of a journal closed by its end line or undo's mark.
bool ClosingTail(std::string_view Tail) { return Tail.ends_with("\nend\n") || Tail.ends_with("\nundone\n"); }

enum class TJournalUse : uint8_t {
  Open,     // not closed, or not to be looked at: never removed
  Undoable, // an ended run not undone yet
  Spent,    // an undone run, an undo's journal, or no journal
};

// A journal's use, from its last line and its run line: both are read
// without reading a large journal whole.
TJournalUse UseOf(const std::string& Name) {
  std::string Tail, Head, Reason;
  if (rtl::ReadOwnFile(Name, rtl::TReadPart::Tail, 16, Tail, Reason) != rtl::TOwnership::Private ||
      !ClosingTail(Tail))
    return TJournalUse::Open;
  if (Tail.ends_with("\nundone\n"))
    return TJournalUse::Spent;
  // Its first lines, even with a folder of the longest name escaped.
  rtl::ReadOwnFile(Name, rtl::TReadPart::Head, int64_t{1} << 16, Head, Reason);
  const size_t Run = Head.find("\nrun\t");
  const bool Undo = Head.compare(Run == std::string::npos ? 0 : Run, 10, "\nrun\tundo\n") == 0;
  return Run == std::string::npos || Undo ? TJournalUse::Spent : TJournalUse::Undoable;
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
  std::string Text, Reason;
  const rtl::TOwnership O = rtl::ReadOwnFile(Name, rtl::TReadPart::Head, LargestJournal + 1, Text, Reason);
  if (O != rtl::TOwnership::Private) {
    Why = Untrusted(O) ? "it is not yours alone: " + OwnershipWords(O, false, Reason) : Reason;
    return std::nullopt;
  }
  if (static_cast<int64_t>(Text.size()) > LargestJournal) {
    Why = "it is too large for a journal";
    return std::nullopt;
  }
  return ReadJournalText(Text, Why);
}

bool JournalClosed(const std::string& Name) {
  std::string Tail, Reason;
  return rtl::ReadOwnFile(Name, rtl::TReadPart::Tail, 16, Tail, Reason) == rtl::TOwnership::Private &&
         ClosingTail(Tail);
}

std::string NamedJournal(const std::string& File) {
  if (rtl::FileExists(File) || rtl::HoldsPathSeparator(File))
    return File;
  // "--undo=list" shows a journal's name without its extension.
  const std::string Name = File.ends_with(JournalExt) ? File : File + std::string(JournalExt);
  return rtl::JoinPath(JournalFolder(), Name);
}

namespace {

std::string NotYours(const std::string& What, const std::string& Name, rtl::TOwnership O, bool Folder) {
  return "Error, the " + What + " " + Name + " is not yours alone: " + OwnershipWords(O, Folder, {});
}

// Why the journal Name must not be acted on, or empty. Only one that
// recovery would repair is read whole.
std::string JournalRefusal(const std::string& Name) {
  std::string Tail, Reason;
  const rtl::TOwnership O = rtl::ReadOwnFile(Name, rtl::TReadPart::Tail, 16, Tail, Reason);
  if (Untrusted(O))
    return NotYours("journal", Name, O, false);
  std::string Why;
  // Every run of the folder looks at all its journals: the tail read
  // already tells a closed one.
  if (O != rtl::TOwnership::Private || ClosingTail(Tail) || ReadJournal(Name, Why) || Why.empty())
    return {};
  return "Error, the journal " + Name + " of an interrupted run is refused: " + Why +
         " (move it out of the state folder to go on)";
}

} // namespace

std::string JournalsRefusal(const std::string& StartDir, const std::string& UndoFile) {
  const std::string Store = JournalFolder();
  if (const rtl::TOwnership O = rtl::FolderOwnership(Store); !Store.empty() && Untrusted(O))
    return NotYours("journal folder", Store, O, true);
  if (!UndoFile.empty()) {
    std::string Text, Reason;
    const std::string Name = NamedJournal(UndoFile);
    const rtl::TOwnership O = rtl::ReadOwnFile(Name, rtl::TReadPart::Tail, 0, Text, Reason);
    return Untrusted(O) ? NotYours("journal", Name, O, false) : std::string();
  }
  for (const std::string& Name : JournalsOf(StartDir))
    if (std::string Refusal = JournalRefusal(Name); !Refusal.empty())
      return Refusal;
  return {};
}

void PruneJournals(const std::string& Store) {
  const std::vector<std::string> All = ListJournals(Store, JournalExt);
  if (All.size() <= JournalsKept)
    return;
  std::string Reason;
  size_t Spent = 0;
  for (size_t I = All.size(); I-- > 0;)
    if (UseOf(All[I]) == TJournalUse::Spent && ++Spent > JournalsKept)
      rtl::RemoveFile(All[I], Reason);
}

} // namespace app
