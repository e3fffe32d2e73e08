// SPDX-License-Identifier: MIT
#include "ProcessFile.h"

#include "NamePlan.h"
#include "Settings.h"
#include "Sidecars.h"
#include "exif/vxJpegInfo.h"
#include "rtl/Console.h"
#include "rtl/Exceptions.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace app {

namespace {

constexpr size_t ValuePiece = 48;
// After the first piece, at most this many characters of a value are
// printed: a hostile value keeps its listing bounded, as it always has.
constexpr size_t MaxValueTail = 65535;
constexpr int32_t LastCounter = 998;

// One listing line: the name right-aligned in 29 columns, ": ", the value.
void PrintTagLine(std::string_view Name, std::string_view Value) {
  static constexpr std::string_view Spaces = "                             ";
  static_assert(Spaces.size() == 29);
  rtl::WriteLine({Spaces.substr(std::min(Name.size(), Spaces.size())), Name, ": ", Value});
}

void PrintTags(const rtl::TStringList& List) {
  const std::vector<int32_t> First = List.FirstIndexOfEachName();
  for (int32_t I = 0; I < List.Count(); ++I) {
    const std::string_view Name = List.Name(I);
    std::string_view Value = List.ValueFromIndex(First[static_cast<size_t>(I)]);
    if (Value.empty())
      Value = "[Unsupported]";
    PrintTagLine(Name, Value.substr(0, ValuePiece));
    if (Value.size() <= ValuePiece)
      continue;
    std::string_view Tail = Value.substr(ValuePiece, MaxValueTail);
    for (; !Tail.empty(); Tail.remove_prefix(std::min(Tail.size(), ValuePiece)))
      PrintTagLine("", Tail.substr(0, ValuePiece));
  }
}

// The date text must never lead into another directory.
std::string DateForName(std::string Date) {
  for (char& C : Date)
    if (C == ':' || C == '/' || C == '\\')
      C = '-';
  return Date;
}

std::string CandidateName(std::string_view Dir, std::string_view NamePart, std::string_view Date,
                          std::string_view Counter, std::string_view Ext) {
  std::string R(Dir);
  if (UsePrefix)
    R.append(NamePart).append(" ").append(Date).append(Counter);
  else
    R.append(Date).append(Counter).append(" ").append(NamePart);
  return R.append(Ext);
}

void ReportFailure(std::string_view Verb, const std::string& OldName, const std::string& NewName,
                   const std::string& Reason) {
  ++Failures;
  rtl::WriteLine("Error, can't " + std::string(Verb) + " " + RelativeName(OldName) + " to " +
                 RelativeName(NewName) + ": " + Reason);
}

// An unset camera clock writes zeros or blanks: a value without a digit
// other than 0 is no date.
bool IsUsableDate(std::string_view Value) {
  return std::any_of(Value.begin(), Value.end(), [](char C) { return C >= '1' && C <= '9'; });
}

// The first usable value of the date tags, or empty.
std::string ChooseDate(const rtl::TStringList& List) {
  for (const std::string& Name : DateTags) {
    std::string Value = List.Value(Name);
    if (IsUsableDate(Value))
      return Value;
  }
  return {};
}

// Empty, or a counter text the run itself writes.
bool IsCounterOrEmpty(std::string_view Text) {
  if (Text.empty())
    return true;
  if (Text.size() < 5 || Text.substr(0, 2) != " (" || Text.substr(Text.size() - 2) != ") ")
    return false;
  int32_t N = 0;
  const std::string_view Digits = Text.substr(2, Text.size() - 4);
  const auto [End, Ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), N);
  return Ec == std::errc() && End == Digits.data() + Digits.size() && N <= LastCounter &&
         CounterText(N) == Text;
}

// Whether a base name already holds Date, and perhaps a counter, where the
// run would put them: after the name part and a blank, or in front with
// "/s". Such a file was named by an earlier run.
bool CarriesDate(std::string_view Base, std::string_view Date) {
  if (!UsePrefix)
    return Base.substr(0, Date.size()) == Date && (Base.size() == Date.size() || Base[Date.size()] == ' ');
  for (size_t At = Base.find(Date); At != std::string_view::npos; At = Base.find(Date, At + 1))
    if ((At == 0 || Base[At - 1] == ' ') && IsCounterOrEmpty(Base.substr(At + Date.size())))
      return true;
  return false;
}

enum class TNameChoice {
  Free,          // Name is free
  AlreadyNamed,  // the file carries the name or the date the run would give it
  AlreadyCopied, // Name already holds a copy of the file
  NoneFree,
};

struct TChoice {
  TNameChoice Kind;
  std::string Stem; // the new name without the photo's extension
  std::string Name;
};

// Whether the first candidate may go to the operation untested: a real
// rename of a photo without sidecars. The rename itself never replaces, and
// a name it finds taken sends the run to test the candidates one by one.
// Most photos take their first candidate, and the test costs a look-up in
// a folder of perhaps thousands of names. Photos that share their date come
// one after another: while the last photo's first candidate was taken, the
// candidates are tested, as a failed rename costs more than a look-up.
bool FirstCandidateWasTaken = false;

bool TryFirstUntested(bool FirstTry, const TSidecars& Sidecars) {
  return FirstTry && !FirstCandidateWasTaken && !DryRun && !CopyMode && Sidecars.Empty();
}

// The first candidate whose names, the photo's and its sidecars', are all
// free, unless an earlier run already did the work.
TChoice ChooseName(const std::string& FileName, const std::string& Date, const TSidecars& Sidecars,
                   bool FirstTry) {
  const std::string_view FileNamePart = rtl::ExtractFileName(FileName);
  const std::string_view Ext = rtl::ExtractFileExt(FileName);
  const std::string_view Base = FileNamePart.substr(0, FileNamePart.size() - Ext.size());
  if (CarriesDate(Base, Date))
    return {TNameChoice::AlreadyNamed, {}, FileName};
  const std::string_view NamePart = Tag.empty() ? Base : std::string_view(Tag);
  const std::string_view Dir = rtl::ExtractFilePath(FileName);
  for (int32_t N = 1; N <= LastCounter; ++N) {
    // The photo's new name is Stem + Ext; its sidecars' are Stem + their own
    // ending. The name shown must be the one that exists: Windows drops
    // trailing blanks.
    std::string Stem = CandidateName(Dir, NamePart, Date, CounterText(N), "");
    std::string NewName = rtl::NameAsCreated(Stem + std::string(Ext));
    if (rtl::SameFileName(NewName, FileName))
      return {TNameChoice::AlreadyNamed, std::move(Stem), std::move(NewName)};
    if (N == 1 && TryFirstUntested(FirstTry, Sidecars))
      return {TNameChoice::Free, std::move(Stem), std::move(NewName)};
    const bool Taken = NameTaken(NewName);
    if (N == 1)
      FirstCandidateWasTaken = Taken;
    if (!Taken) {
      if (Sidecars.NamesFree(Stem, NameTaken))
        return {TNameChoice::Free, std::move(Stem), std::move(NewName)};
      continue;
    }
    if (CopyMode && CopiedBefore(FileName, NewName))
      return {TNameChoice::AlreadyCopied, std::move(Stem), std::move(NewName)};
  }
  return {TNameChoice::NoneFree, {}, {}};
}

// The sidecars take the photo's new name, by the same operation; a dry run
// records them as it records the photo.
void FollowPhoto(const TSidecars& Sidecars, std::string_view Stem) {
  if (Sidecars.Empty())
    return;
  const auto Plan = [](const std::string& OldName, const std::string& NewName) {
    rtl::TFileOpResult R = rtl::ForeseeNewName(NewName);
    if (R.Status == rtl::TFileOpStatus::Done)
      CopyMode ? PlanCopy(OldName, NewName) : PlanRename(OldName, NewName);
    return R;
  };
  const auto Real = [](const std::string& OldName, const std::string& NewName) {
    rtl::TFileOpResult R = CopyMode ? rtl::CopyFile(OldName, NewName) : rtl::RenameFile(OldName, NewName);
    if (R.Status == rtl::TFileOpStatus::Done && CopyMode)
      RecordCreated(NewName);
    return R;
  };
  const TFileOp Op = DryRun ? TFileOp(Plan) : TFileOp(Real);
  for (const TSidecarFailure& F : Sidecars.Follow(Stem, Op))
    ReportFailure(CopyMode ? "copy" : "rename", F.OldName, F.NewName, F.Reason);
}

// Renames or copies FileName to NewName, or with DryRun records that it
// would; prints and counts it. A failure is reported here; when NewName
// appeared meanwhile nothing changed and nothing is printed.
rtl::TFileOpStatus MoveOrCopy(const std::string& FileName, const std::string& NewName) {
  if (DryRun) {
    // What the real run would report, as far as it can be told beforehand.
    if (const rtl::TFileOpResult R = rtl::ForeseeNewName(NewName); R.Status != rtl::TFileOpStatus::Done) {
      ReportFailure(CopyMode ? "copy" : "rename", FileName, NewName, R.Reason);
      return R.Status;
    }
    CopyMode ? PlanCopy(FileName, NewName) : PlanRename(FileName, NewName);
    rtl::WriteLine({RelativeName(FileName), " -> ", RelativeName(NewName)});
    ++FileCount;
    return rtl::TFileOpStatus::Done;
  }
  const rtl::TFileOpResult R =
      CopyMode ? rtl::CopyFile(FileName, NewName) : rtl::RenameFile(FileName, NewName);
  if (R.Status == rtl::TFileOpStatus::Interrupted) {
    StopIfInterrupted();
    return rtl::TFileOpStatus::Failed; // nothing was changed
  }
  if (R.Status == rtl::TFileOpStatus::Failed)
    ReportFailure(CopyMode ? "copy" : "rename", FileName, NewName, R.Reason);
  if (R.Status != rtl::TFileOpStatus::Done)
    return R.Status;
  if (CopyMode)
    RecordCreated(NewName);
  if (MaskMode || !FileList.empty())
    rtl::WriteLine(RelativeName(NewName));
  ++FileCount;
  return R.Status;
}

void ReportNoNewName() {
  ++Failures;
  rtl::WriteLine("Error, can't find new name for image");
}

// Renames or copies FileName, with its sidecars, to the first candidate
// whose names are all free. A photo's name that appears between the test
// and the operation counts as taken.
void StampFile(const std::string& FileName, const std::string& Date) {
  const TSidecars Sidecars(FileName);
  for (int32_t Try = 0; Try < LastCounter; ++Try) {
    const TChoice C = ChooseName(FileName, Date, Sidecars, Try == 0);
    switch (C.Kind) {
    case TNameChoice::AlreadyNamed:
      rtl::WriteLine("File: " + RelativeName(FileName) + " is already named after its date");
      Sidecars.Keep();
      return;
    case TNameChoice::AlreadyCopied:
      rtl::WriteLine("File: " + RelativeName(FileName) + " is already copied to " + RelativeName(C.Name));
      Sidecars.Keep();
      return;
    case TNameChoice::NoneFree:
      ReportNoNewName();
      return;
    case TNameChoice::Free:
      switch (MoveOrCopy(FileName, C.Name)) {
      case rtl::TFileOpStatus::Done:
        FollowPhoto(Sidecars, C.Stem);
        StopIfInterrupted();
        return;
      case rtl::TFileOpStatus::TargetExists:
        FirstCandidateWasTaken = FirstCandidateWasTaken || Try == 0;
        break;
      default:
        return;
      }
      break;
    }
  }
  ReportNoNewName();
}

// ReadExifInfo's result; with KeepGoing, nothing for a file whose reading
// raised, which is reported and passed over.
std::optional<bool> ReadTags(const std::string& FileName, rtl::TStringList& List) {
  try {
    // Renaming needs only the dates: the other values are checked, not formatted.
    return exif::ReadExifInfo(FileName, List, InfoMode ? std::span<const std::string>() : DateTags);
  } catch (const rtl::Exception& E) {
    if (!KeepGoing)
      throw;
    // The words of the error report: the file and the system's reason.
    rtl::WriteLine("Error, passed over " + rtl::FileAndReason(RelativeName(FileName), E.GetReason().empty()
                                                                                          ? E.GetMessage()
                                                                                          : E.GetReason()));
    ++Failures;
    return std::nullopt;
  }
}

std::vector<std::string_view> DirectoryNames(std::string_view Name) {
  std::string_view Dir = rtl::ExtractFilePath(Name);
  Dir.remove_prefix(std::min(Dir.size(), rtl::DrivePrefix(Name).size()));
  std::vector<std::string_view> Parts;
  while (!Dir.empty()) {
    const size_t Delim = Dir.find(rtl::PathDelim);
    const std::string_view Part = Dir.substr(0, Delim);
    if (!Part.empty())
      Parts.push_back(Part);
    Dir.remove_prefix(Delim == std::string_view::npos ? Dir.size() : Delim + 1);
  }
  return Parts;
}

} // namespace

void StopIfInterrupted() {
  if (const int Signal = rtl::InterruptSignal())
    throw rtl::EInterrupted(Signal);
}

std::string CounterText(int32_t N) { return N <= 1 ? std::string() : " (" + std::to_string(N) + ") "; }

std::string RelativeName(std::string_view Name) {
  const std::string Base = rtl::JoinPath(StartDir, "");
  if (!rtl::SameDrive(Base, Name))
    return std::string(Name);
  const std::vector<std::string_view> From = DirectoryNames(Base);
  const std::vector<std::string_view> To = DirectoryNames(Name);
  size_t Common = 0;
  while (Common < From.size() && Common < To.size() && rtl::SameFileName(From[Common], To[Common]))
    ++Common;
  std::string R;
  for (size_t I = Common; I < From.size(); ++I)
    R.append("..").push_back(rtl::PathDelim);
  for (size_t I = Common; I < To.size(); ++I)
    R.append(To[I]).push_back(rtl::PathDelim);
  return R.append(rtl::ExtractFileName(Name));
}

void ProcessFile(const std::string& FileName) {
  ++FilesFound;
  rtl::TStringList List;
  const std::optional<bool> Read = ReadTags(FileName, List);
  if (!Read)
    return;
  if (!*Read) {
    rtl::WriteLine("File: " + RelativeName(FileName) + " doesn't contain any image information.");
    return;
  }
  if (InfoMode) {
    ++FileCount;
    rtl::WriteLine("Information for: " + RelativeName(FileName));
    PrintTags(List);
    rtl::WriteLine("");
    return;
  }
  const std::string Date = ChooseDate(List);
  if (Date.empty()) {
    rtl::WriteLine("File: " + RelativeName(FileName) + " doesn't have any date information");
    return;
  }
  StampFile(FileName, DateForName(Date));
}

} // namespace app
