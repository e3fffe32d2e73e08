// SPDX-License-Identifier: MIT
// Dash options: the GNU spellings of the slash words and the options that
// exist only in this form. They are taken out of the argument list before
// the slash words are read, so the slash words keep their own rules.
#pragma once

#include "ExitStatus.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class TDashAction {
  Info,
  Copy,
  Recursive,
  Suffix,
  Tag,
  DryRun,
  Original,
  Date,
  KeepGoing,
  NoSidecars,
  Directory,
  Help,
  Version,
};

struct TDashOption {
  char Short;                 // '\0' when there is only the long form
  std::string_view Long;      // without the leading "--"
  std::string_view ValueName; // empty for an option that takes no value
  TDashAction Action;
  std::string_view Help; // "\n" starts a continuation line
};

inline constexpr TDashOption DashOptions[] = {
    {'i', "info", "", TDashAction::Info, "Don't copy or rename, but print all information"},
    {'c', "copy", "", TDashAction::Copy, "Copy instead of rename"},
    {'r', "recursive", "", TDashAction::Recursive, "Recursive in sub directories"},
    {'s', "suffix", "", TDashAction::Suffix, "Use name or tag as suffix instead of prefix"},
    {'t', "tag", "TAG", TDashAction::Tag, "Use this tag for all files, instead of the file name"},
    {'n', "dry-run", "", TDashAction::DryRun, "Show each new name as OLD -> NEW; change nothing"},
    {'o', "original", "", TDashAction::Original,
     "Use the capture time: DateTimeOriginal, then\nDateTimeDigitized, then DateTime"},
    {'\0', "date", "NAMES", TDashAction::Date,
     "Use the first usable date of these tags, in order,\ne.g. --date=DateTimeDigitized,DateTime"},
    {'k', "keep-going", "", TDashAction::KeepGoing, "Report a file that cannot be read and go on"},
    {'\0', "no-sidecars", "", TDashAction::NoSidecars, "Leave NAME.xmp and NAME.EXT.xmp where they are"},
    {'C', "directory", "DIR", TDashAction::Directory,
     "Work as if started in DIR: masks, -r and the names\nshown are relative to it"},
    {'h', "help", "", TDashAction::Help, "Print this help and end"},
    {'V', "version", "", TDashAction::Version, "Print the version and end"},
};

// Every later argument is a file name, even one starting with "-".
inline constexpr std::string_view EndOfOptions = "--";

// The tags "-o" reads, in order.
inline const std::vector<std::string> CaptureTimeTags = {"DateTimeOriginal", "DateTimeDigitized", "DateTime"};
// The tags that hold a date and time: the only ones "--date" takes.
inline const std::vector<std::string> DateTagNames = {"DateTime", "DateTimeOriginal", "DateTimeDigitized"};

// Applies the dash options before "--" to the run settings and leaves the
// other arguments in Args, in order, "--" removed. Returns the exit status
// when the run must end here (help, version, or an error, already printed).
std::optional<TExitStatus> TakeDashOptions(std::vector<std::string>& Args);

// Whether Text can be a tag, part of a file name: it holds no path separator.
bool IsLegalTag(std::string_view Text);

// The lines "--help" prints after the usage text.
void ShowDashOptions();

} // namespace app
