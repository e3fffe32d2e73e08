// SPDX-License-Identifier: MIT
#include "Journal.h"

#include "JournalStore.h"
#include "Settings.h"
#include "rtl/FileNames.h"

#include <algorithm>

namespace app {

namespace {

bool IsSeparator(char C) { return C == rtl::PathDelim || C == '/'; }

// Name with "." and ".." resolved and every separator the platform's own.
std::string WithoutDots(std::string_view Name) {
  const std::string_view Root = rtl::RootOf(Name);
  std::vector<std::string_view> Parts;
  for (size_t At = Root.size(); At < Name.size();) {
    size_t End = At;
    while (End < Name.size() && !IsSeparator(Name[End]))
      ++End;
    const std::string_view Part = Name.substr(At, End - At);
    if (Part == ".." && !Parts.empty())
      Parts.pop_back();
    else if (!Part.empty() && Part != "." && Part != "..")
      Parts.push_back(Part);
    At = End + 1;
  }
  std::string R(Root);
  for (const std::string_view Part : Parts)
    R.append(R.size() > Root.size() ? 1 : 0, rtl::PathDelim).append(Part);
  return R;
}

// Whether Name starts with the folder Prefix ends, as the file system
// compares names.
bool StartsWithFolder(std::string_view Name, std::string_view Prefix) {
  return Name.size() >= Prefix.size() && rtl::SameFileName(Name.substr(0, Prefix.size()), Prefix);
}

// Name as an absolute name without "." and "..": the run's names are
// relative to the start folder, which is the current one.
std::string Absolute(const std::string& Name) { return WithoutDots(rtl::FullName(Name)); }

// The nearest folder that holds Folder and Name; empty when none does
// (two drives).
std::string CommonFolder(const std::string& Folder, const std::string& Name) {
  const std::string_view Root = rtl::RootOf(Folder);
  if (Root.empty() || !rtl::SameFileName(Root, rtl::RootOf(Name)))
    return {};
  std::string R(Folder);
  while (R.size() > Root.size() && !StartsWithFolder(rtl::JoinPath(Name, ""), rtl::JoinPath(R, "")))
    R.resize(std::max(Root.size(), rtl::ExtractFilePath(R).size() - 1));
  return R;
}

std::string Unwritable(const std::string& Name, const std::string& Reason) {
  return "Error, can't write the journal " + Name + ": " + Reason + " (--no-journal runs without one)";
}

} // namespace

namespace {

// The copy keeps the original's size and time: taken now, they tell an
// unchanged copy later without a look at the copy itself.
rtl::TFileStamp CopyStamp(const TMove& M) {
  return rtl::StampOf(M.OldName).value_or(rtl::TFileStamp{-1, -1});
}

TJournalOp OpOf(const TMove& M, bool Copy) {
  return Copy ? TJournalOp::Copy : M.Settled ? TJournalOp::Settle : TJournalOp::Rename;
}

// The photo's move, then its companions'.
template <typename TFn> bool AllMoves(const TMove& Photo, const std::vector<TMove>& Companions, TFn&& Fn) {
  return Fn(Photo) && std::all_of(Companions.begin(), Companions.end(), Fn);
}

} // namespace

void TJournal::BeginShot(const TMove& Photo, const std::vector<TMove>& Companions, bool Copy) {
  if (WriteInside(Photo, Companions, Copy))
    return;
  TJournalShot Shot;
  AllMoves(Photo, Companions, [&](const TMove& M) {
    Shot.push_back({OpOf(M, Copy), M.OldName, M.NewName, {}, false});
    if (Copy)
      Shot.back().Stamp = CopyStamp(M);
    return true;
  });
  BeginShot(std::move(Shot), Copy);
}

// The common shot, moves below the journal's folder, goes straight to the
// text: a run of thousands of files must not pay for copies of names.
bool TJournal::WriteInside(const TMove& Photo, const std::vector<TMove>& Companions, bool Copy) {
  const auto Inside = [&](const std::string& N) {
    return N.starts_with(FolderPrefix) && StaysInside(std::string_view(N).substr(FolderPrefix.size()));
  };
  if (!File.IsOpen() ||
      !AllMoves(Photo, Companions, [&](const TMove& M) { return Inside(M.OldName) && Inside(M.NewName); }))
    return false;
  Lines.assign(Pending).append("shot\n");
  std::vector<std::string_view> OldNames;
  AllMoves(Photo, Companions, [&](const TMove& M) {
    Lines.append(OpLetter(OpOf(M, Copy))).append("\t");
    AppendEscaped(Lines, std::string_view(M.OldName).substr(FolderPrefix.size()));
    Lines.append("\t");
    AppendEscaped(Lines, std::string_view(M.NewName).substr(FolderPrefix.size()));
    if (Copy) {
      const rtl::TFileStamp Stamp = CopyStamp(M);
      Lines.append("\t")
          .append(std::to_string(Stamp.Size))
          .append("\t")
          .append(std::to_string(Stamp.ModTime));
    }
    Lines.append("\n");
    OldNames.push_back(M.OldName);
    return true;
  });
  RememberShot(OldNames);
  Pending.clear();
  WriteOrHold(Copy);
  return true;
}

// A copy's lines wait in Pending for WriteHeld; anything else is written
// now, with what was pending before it.
void TJournal::WriteOrHold(bool Hold) {
  Held = Hold;
  if (Hold)
    return Pending.swap(Lines);
  Write(Lines);
}

// The names are kept in strings that keep their room from shot to shot,
// each with a hash that spares a done mark most comparisons.
void TJournal::RememberShot(const std::vector<std::string_view>& OldNames) {
  if (Shots == MaxShotsInFlight)
    First = (First + 1) % MaxShotsInFlight;
  else
    ++Shots;
  std::vector<TOldName>& Old = ShotOld[(First + Shots - 1) % MaxShotsInFlight];
  Old.resize(OldNames.size());
  for (size_t I = 0; I < OldNames.size(); ++I) {
    Old[I].Hash = std::hash<std::string_view>{}(OldNames[I]);
    Old[I].Name.assign(OldNames[I]);
  }
}

void TJournal::BeginShot(TJournalShot Shot, bool Hold) {
  std::vector<std::string> OldNames;
  for (const TJournalMove& M : Shot)
    OldNames.push_back(M.OldName);
  Lines.clear();
  TJournalShot Relative = Shot;
  if (!File.IsOpen() || !RelativeToFolder(Relative, FolderPrefix)) {
    // A shot outside this journal's folder goes to a journal of its own.
    const std::string ShotFolder = FolderFor(Shot);
    Relative = std::move(Shot);
    if (!RelativeToFolder(Relative, rtl::JoinPath(ShotFolder, "")))
      throw EJournal(Unwritable(ShotFolder, "a name of the shot lies outside its folder"));
    if (File.IsOpen() && BeforeSwitch)
      BeforeSwitch();
    End();
    Open(ShotFolder);
    Lines = JournalHeader(Folder, Settings.StartDir, Kind);
  }
  RememberShot(std::vector<std::string_view>(OldNames.begin(), OldNames.end()));
  Lines.insert(0, Pending);
  Pending.clear();
  AppendShot(Lines, Relative);
  WriteOrHold(Hold);
}

void TJournal::WriteHeld() {
  if (!Held)
    return;
  Write(Pending);
  Pending.clear();
  Held = false;
}

void TJournal::Carried(const std::string& OldName, const std::string& NewName) {
  if (!File.IsOpen())
    return;
  const size_t Hash = std::hash<std::string_view>{}(OldName);
  for (size_t Back = 0; Back < Shots; ++Back) {
    const std::vector<TOldName>& Old = ShotOld[(First + Shots - 1 - Back) % MaxShotsInFlight];
    for (size_t I = 0; I < Old.size(); ++I)
      if (Old[I].Hash == Hash && Old[I].Name == OldName) {
        // Read back from the disk: the target's file system keeps its own
        // precision of time, and the undo compares against what it kept.
        const std::optional<rtl::TFileId> Made = NewName.empty() ? std::nullopt : rtl::IdentityOf(NewName);
        return AppendDone(Pending, I, Back, Made ? &*Made : nullptr);
      }
  }
}

void TJournal::MakingFolders(const std::vector<std::string>& Folders) {
  if (!File.IsOpen())
    return;
  std::string Text;
  for (const std::string& F : Folders)
    if (F.starts_with(FolderPrefix) && StaysInside(std::string_view(F).substr(FolderPrefix.size())))
      AppendFolder(Text, std::string_view(F).substr(FolderPrefix.size()));
  // Held lines of copies go with them: a folder is made seldom, and one
  // made before it is on record would outlive an undo.
  Pending.append(Text);
  Write(Pending);
  Pending.clear();
  Held = false;
}

void TJournal::End() {
  if (!File.IsOpen())
    return;
  std::string Reason;
  File.Append(Pending + "end\n", Reason); // an end line lost leaves a journal the next run closes
  File.Close();
  Pending.clear();
  Held = false;
  Shots = 0;
}

void TJournal::Open(const std::string& ForFolder) {
  const std::string Store = JournalFolder();
  std::string Reason;
  if (Store.empty())
    throw EJournal(Unwritable("", "the environment names no state folder"));
  if (!rtl::MakePrivateFolders(Store, Reason))
    throw EJournal(Unwritable(Store, Reason));
  Name = NewJournalName(Settings.StartDir);
  if (File.Open(Name, Reason, true) != rtl::TAppendFile::TOpen::Opened)
    throw EJournal(Unwritable(Name, Reason));
  Folder = ForFolder;
  FolderPrefix = rtl::JoinPath(Folder, "");
  PruneJournals(Store);
}

void TJournal::Write(std::string_view Text) {
  std::string Reason;
  if (!File.Append(Text, Reason)) {
    File.Close();
    throw EJournal(Unwritable(Name, Reason));
  }
}

// Names below the folder Prefix names are kept relative to it.
bool TJournal::RelativeToFolder(TJournalShot& Shot, const std::string& Prefix) {
  const auto Relative = [&](std::string& N) {
    if (N.empty())
      return true;
    std::string Full = N.starts_with(Prefix) ? N : Absolute(N);
    if (!StartsWithFolder(Full, Prefix) || !StaysInside(std::string_view(Full).substr(Prefix.size())))
      return false;
    N = Full.substr(Prefix.size());
    return true;
  };
  return std::all_of(Shot.begin(), Shot.end(),
                     [&](TJournalMove& M) { return Relative(M.OldName) && Relative(M.NewName); });
}

// The start folder, or for a shot that leaves it the nearest folder that
// holds all its names.
std::string TJournal::FolderFor(const TJournalShot& Shot) {
  std::string Common = Settings.StartDir;
  for (const TJournalMove& M : Shot)
    for (const std::string* N : {&M.OldName, &M.NewName})
      if (!N->empty())
        Common = CommonFolder(Common, Absolute(*N));
  return Common;
}

} // namespace app
