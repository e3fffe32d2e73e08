// SPDX-License-Identifier: MIT
#include "Planner.h"

#include "NameTemplate.h"
#include "Settings.h"
#include "rtl/FileNames.h"

namespace app {

namespace {

// The parts of the photo's name that every candidate is built from.
struct TFileNameParts {
  std::string_view Dir, Base, Ext;
};

TFileNameParts SplitName(const std::string& FileName) {
  const std::string_view File = rtl::ExtractFileName(FileName);
  const std::string_view Ext = rtl::ExtractFileExt(FileName);
  return {rtl::ExtractFilePath(FileName), File.substr(0, File.size() - Ext.size()), Ext};
}

// Whether the first candidate may go to the operation untested: a real
// rename of a photo without sidecars. The rename itself never replaces, and
// a name it finds taken sends the run to test the candidates one by one.
// Most photos take their first candidate, and the test costs a look-up in
// a folder of perhaps thousands of names. Photos that share their date come
// one after another: while the last photo's first candidate was taken, the
// candidates are tested, as a failed rename costs more than a look-up.
bool TryFirstUntested(const TStampRequest& R) {
  return R.FirstTry && !R.FirstCandidateWasTaken && !Settings.DryRun && !Settings.CopyMode && R.Shot.Empty();
}

TStampPlan Planned(TFate Fate, const std::string& FileName, std::string NewName) {
  TStampPlan P;
  P.Fate = Fate;
  P.Copy = Settings.CopyMode;
  P.Photo = {FileName, std::move(NewName)};
  return P;
}

TStampPlan MoveTo(const TStampRequest& R, std::string_view Stem, std::string NewName) {
  TStampPlan P = Planned(TFate::Move, R.FileName, std::move(NewName));
  P.Companions = R.Shot.Moves(Stem);
  return P;
}

// The folder the file goes to: its own, or the one "--into" names for its
// date, taken from the start folder when it is relative; with a separator
// at its end.
std::string TargetFolder(const TFileNameParts& File, const TCaptureTime& Date) {
  if (Settings.IntoTokens.empty())
    return std::string(File.Dir);
  std::string Dir = TNameTemplate::FolderFor(Settings.IntoTokens, Date);
  if (rtl::DrivePrefix(Dir).empty())
    Dir = rtl::JoinPath(Settings.StartDir, Dir);
  return rtl::WithoutDetours(Dir);
}

// A shot of one file: one with companions would have its members' names
// to match as well, and is given a free name instead.
bool MayBeSettled(const TStampRequest& R) {
  return !Settings.CopyMode && !Settings.IntoTokens.empty() && R.Shot.Empty();
}

TStampPlan Settled(const TStampRequest& R, std::string NewName) {
  TStampPlan P = Planned(TFate::Move, R.FileName, std::move(NewName));
  P.Photo.Settled = true;
  return P;
}

} // namespace

TStampPlan PlanStamp(const TStampRequest& R, TFileOps& Names) {
  const TFileNameParts File = SplitName(R.FileName);
  const TNameTemplate Template = TNameTemplate::FromSettings();
  const std::string Target = TargetFolder(File, R.Date);
  const bool InPlace = Settings.IntoTokens.empty() || Names.SameFolder(std::string(File.Dir), Target);
  if (InPlace && Template.Carries({File.Base, Settings.Tag}, R.Date))
    return Planned(TFate::AlreadyNamed, R.FileName, R.FileName);
  // A name that holds a stamp of this layout for another date gets its
  // stamp replaced rather than a second one.
  const std::optional<std::string> Own = Template.Unstamped(File.Base);
  const TNameParts Parts{Own && !Own->empty() ? std::string_view(*Own) : File.Base, Settings.Tag};
  std::optional<bool> FirstTaken;
  for (int32_t N = 1; N <= LastCounter; ++N) {
    // The photo's new name is Stem + Ext; its sidecars' are Stem + their own
    // ending. The name shown must be the one that exists: Windows drops
    // trailing blanks.
    const std::string Stem = Target + Template.Build(Parts, R.Date, N);
    std::string NewName = rtl::NameAsCreated(Stem + std::string(File.Ext));
    if (rtl::SameFileName(NewName, R.FileName))
      return Planned(TFate::AlreadyNamed, R.FileName, std::move(NewName));
    if (N == 1 && TryFirstUntested(R))
      return MoveTo(R, Stem, std::move(NewName));
    const bool Taken = Names.Taken(NewName);
    if (N == 1)
      FirstTaken = Taken;
    TStampPlan P;
    if (!Taken && R.Shot.NamesFree(Stem, Names))
      P = MoveTo(R, Stem, std::move(NewName));
    // A companion's name taken may be another run copying this very shot:
    // its photo's copy may have appeared since the look-up.
    else if (Settings.CopyMode && Names.CopiedBefore(R.FileName, NewName))
      P = Planned(TFate::AlreadyCopied, R.FileName, std::move(NewName));
    // A move into another folder that an earlier run began and did not
    // finish: the target holds the bytes, only the original is left.
    else if (MayBeSettled(R) && Taken && Names.CopiedBefore(R.FileName, NewName))
      P = Settled(R, std::move(NewName));
    else
      continue;
    P.FirstCandidateTaken = FirstTaken;
    return P;
  }
  TStampPlan P = Planned(TFate::NoFreeName, R.FileName, {});
  P.FirstCandidateTaken = FirstTaken;
  return P;
}

} // namespace app
