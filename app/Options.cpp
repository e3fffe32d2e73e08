// SPDX-License-Identifier: MIT
#include "Options.h"

#include "CommandLine.h"
#include "DashOptions.h"
#include "NameTemplate.h"
#include "Settings.h"
#include "app/Version.h"
#include "rtl/AsciiCase.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <algorithm>

namespace app {

namespace {

// The canonical spelling of a tag that holds a date, or nothing.
const std::string* DateTagNamed(std::string_view Name) {
  // The pointer points into DateTagNames, so the stored name takes the table's spelling whatever
  // case was typed: "datetimeoriginal" is kept as "DateTimeOriginal".
  const auto It = std::find_if(DateTagNames.begin(), DateTagNames.end(),
                               [Name](const std::string& T) { return rtl::SameTextAscii(T, Name); });
  return It == DateTagNames.end() ? nullptr : &*It;
}

// Lists every accepted name for the refusal message. The ", " separator is added only once R holds
// a name, so there is no leading comma.
std::string DateTagList() {
  std::string R;
  for (const std::string& Name : DateTagNames)
    R.append(R.empty() ? "" : ", ").append(Name);
  return R;
}

// "--date=" takes a comma-separated list of the tags that hold a date.
std::optional<TExitStatus> SetDateTags(std::string_view List) {
  std::vector<std::string> Tags;
  // Each pass takes the text before the next comma. An empty piece is refused, as in "DateTime,"
  // or ",DateTime". Duplicate names are kept. Settings.DateTags is replaced only after the whole
  // list has passed, so a refused list leaves the earlier choice in place.
  for (;;) {
    const size_t Comma = List.find(',');
    const std::string_view Name = List.substr(0, Comma);
    if (Name.empty())
      return Refuse("option '--date' needs tag names separated by commas");
    const std::string* Tag = DateTagNamed(Name);
    if (Tag == nullptr)
      return Refuse("tag " + Quoted(Name) + " holds no date and time; '--date' takes " + DateTagList());
    Tags.push_back(*Tag);
    if (Comma == std::string_view::npos)
      break;
    // Skips the comma itself, so the next pass starts at the following name.
    List.remove_prefix(Comma + 1);
  }
  Settings.DateTags = std::move(Tags);
  return std::nullopt;
}

// A tag is part of each new name: it must never lead into another folder.
// The slash word's tag is checked once every word has been read.
std::optional<TExitStatus> SetTag(TSpelling How, std::string_view Spelling, std::string_view Value) {
  // An empty slash value passes this check and clears the tag, because ApplyValue refuses empty
  // values only for the dash spelling.
  if (How == TSpelling::Dash && !IsLegalTag(Value))
    return Refuse("option " + Quoted(Spelling) + ": tag " + Quoted(Value) + " holds a path separator");
  Settings.Tag = Value;
  return std::nullopt;
}

std::optional<TExitStatus> SetFormat(std::string_view Pattern) {
  std::string Why;
  // Why is filled by ParsePattern and shown after the refusal. On failure the earlier FormatTokens
  // stay as they were.
  std::optional<std::vector<TNameToken>> Tokens = TNameTemplate::ParsePattern(Pattern, Why);
  if (!Tokens)
    return Refuse("format " + Quoted(Pattern) + " can't name files: " + Why);
  Settings.FormatTokens = std::move(*Tokens);
  return std::nullopt;
}

std::optional<TExitStatus> SetShift(std::string_view Text) {
  // Text that does not parse is refused and leaves the earlier ShiftSeconds unchanged.
  const std::optional<int64_t> Seconds = ParseShift(Text);
  if (!Seconds)
    return Refuse("shift " + Quoted(Text) + " is not [+|-][DAYS ]HH:MM[:SS]");
  Settings.ShiftSeconds = *Seconds;
  return std::nullopt;
}

// "~" at the start is the home folder, as a shell would have made it.
std::string WithHome(std::string_view Dir) {
  // "~" and "~/Pictures" expand; the rest, separator included, is appended to the home folder.
  // "~name/x" is left as it is, because its second character is not a separator.
  if (Dir == "~" || (Dir.size() > 1 && Dir[0] == '~' && rtl::HoldsPathSeparator(Dir.substr(1, 1))))
    return rtl::HomeFolder().append(Dir.substr(1));
  return std::string(Dir);
}

std::optional<TExitStatus> SetInto(std::string_view Dir) {
  std::string Why;
  // The folder is parsed after "~" is expanded, but a refusal quotes Dir as the user typed it.
  std::optional<std::vector<TNameToken>> Tokens = TNameTemplate::ParseFolder(WithHome(Dir), Why);
  if (!Tokens)
    return Refuse("folder " + Quoted(Dir) + " can't take files: " + Why);
  Settings.IntoTokens = std::move(*Tokens);
  return std::nullopt;
}

// The run works from Dir as if it had been started there.
std::optional<TExitStatus> ChangeDirectory(std::string_view Dir) {
  std::string Reason;
  // A folder that can't be entered ends the run with NotFound rather than Failed. StartDir is then
  // read back from the system rather than copied from Dir.
  if (!rtl::SetCurrentDir(std::string(Dir), Reason))
    return Refuse("can't change to folder " + rtl::FileAndReason(Dir, Reason), TExitStatus::NotFound);
  Settings.StartDir = rtl::GetCurrentDir();
  return std::nullopt;
}

std::optional<TExitStatus> ApplyValue(const TOption& O, TSpelling How, std::string_view Spelling,
                                      std::string_view Value) {
  // Dash spellings need a value. A slash value may be empty. An "--undo" with no value never
  // reaches here, because ApplyOption sends it to ApplySwitch.
  if (How == TSpelling::Dash && Value.empty())
    return Refuse("option " + Quoted(Spelling) + " needs a non-empty value");
  switch (O.Id) {
  case TOptionId::Tag:
    return SetTag(How, Spelling, Value);
  case TOptionId::Date:
    return SetDateTags(Value);
  case TOptionId::Directory:
    return ChangeDirectory(Value);
  case TOptionId::Format:
    return SetFormat(Value);
  case TOptionId::Shift:
    return SetShift(Value);
  case TOptionId::Into:
    return SetInto(Value);
  // A value names the run or journal to revert, and it turns undo on as well.
  case TOptionId::Undo:
    Settings.Undo = true;
    Settings.UndoJournal = Value;
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

// Most switches only set a flag. Help and Version print and return Completed so that the caller
// ends the run.
std::optional<TExitStatus> ApplySwitch(const TOption& O) {
  switch (O.Id) {
  case TOptionId::Info:
    Settings.InfoMode = true;
    break;
  case TOptionId::Copy:
    Settings.CopyMode = true;
    break;
  case TOptionId::Recursive:
    Settings.Recursive = true;
    break;
  case TOptionId::Suffix:
    Settings.UsePrefix = false;
    break;
  case TOptionId::DryRun:
    Settings.DryRun = true;
    break;
  // "-o" replaces any "--date" list, and a later "--date" replaces it in turn: the last one given
  // wins.
  case TOptionId::Original:
    Settings.DateTags = CaptureTimeTags;
    break;
  case TOptionId::KeepGoing:
    Settings.KeepGoing = true;
    break;
  case TOptionId::NoSidecars:
    Settings.UseSidecars = false;
    break;
  case TOptionId::NoPairs:
    Settings.UsePairs = false;
    break;
  case TOptionId::Verbose:
    Settings.Verbose = true;
    break;
  case TOptionId::Quiet:
    Settings.Quiet = true;
    break;
  case TOptionId::NoProgress:
    Settings.ShowProgress = false;
    break;
  case TOptionId::NoJournal:
    Settings.UseJournal = false;
    break;
  // A bare "--undo" sets only the flag and leaves UndoJournal as it was.
  case TOptionId::Undo:
    Settings.Undo = true;
    break;
  case TOptionId::Help:
    ShowUsage();
    ShowDashOptions();
    return TExitStatus::Completed;
  case TOptionId::Version:
    rtl::WriteLine(VersionLine);
    return TExitStatus::Completed;
  default:
    break;
  }
  return std::nullopt;
}

} // namespace

std::optional<TExitStatus> ApplyOption(const TOption& O, TSpelling How, std::string_view Spelling,
                                       std::string_view Value) {
  // An optional value left out: the option acts as a switch.
  const bool Switch = O.ValueName.empty() || (O.OptionalValue && Value.empty());
  return Switch ? ApplySwitch(O) : ApplyValue(O, How, Spelling, Value);
}

// Quotes inside Text are not escaped.
std::string Quoted(std::string_view Text) { return "'" + std::string(Text) + "'"; }

bool IsLegalTag(std::string_view Text) { return !rtl::HoldsPathSeparator(Text); }

// Both lines are printed before the status is returned, so callers can write "return Refuse(...)".
// Status is Failed unless one is given.
TExitStatus Refuse(std::string_view Message, TExitStatus Status) {
  rtl::WriteLine({"snapstamp: ", Message});
  rtl::WriteLine("Try 'snapstamp --help' for more information.");
  return Status;
}

} // namespace app
