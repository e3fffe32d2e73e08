// SPDX-License-Identifier: MIT
// Every option the program takes, once: its setting, its dash spellings,
// its slash word where it has one, its value and its help line. The slash
// words and the dash options are two spellings of the same rows; the
// usage text, the help, the manual page's check and the completions'
// check read this table.
#pragma once

#include "ExitStatus.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class TOptionId : uint8_t {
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
  NoPairs,
  Verbose,
  Quiet,
  NoProgress,
  NoJournal,
  Undo,
  Directory,
  Format,
  Shift,
  Into,
  Help,
  Version,
};

struct TOption {
  TOptionId Id;
  char Short;                 // '\0' when there is no short dash spelling
  std::string_view Long;      // without the leading "--"
  std::string_view Slash;     // the slash word, or empty; one ending in ':' takes the rest of the word
  std::string_view ValueName; // empty for an option that takes no value
  std::string_view Help;      // "\n" starts a continuation line in the help
  bool OptionalValue = false; // the value may be left out, and is then given only after "="
};

inline constexpr TOption Options[] = {
    {TOptionId::Info, 'i', "info", "/i", "", "Don't copy or rename, but print all information"},
    {TOptionId::Copy, 'c', "copy", "/c", "", "Copy instead of rename"},
    {TOptionId::Recursive, 'r', "recursive", "/r", "", "Recursive in sub directories"},
    {TOptionId::Suffix, 's', "suffix", "/s", "", "Use name or tag as suffix instead of prefix"},
    {TOptionId::Tag, 't', "tag", "/t:", "TAG", "Use this tag for all files, instead of the file name"},
    {TOptionId::DryRun, 'n', "dry-run", "", "", "Show each new name as OLD -> NEW; change nothing"},
    {TOptionId::Original, 'o', "original", "", "",
     "Use the capture time: DateTimeOriginal, then\nDateTimeDigitized, then DateTime"},
    {TOptionId::Date, '\0', "date", "", "NAMES",
     "Use the first usable date of these tags, in order,\ne.g. --date=DateTimeDigitized,DateTime"},
    {TOptionId::KeepGoing, 'k', "keep-going", "", "", "Report a file that cannot be read and go on"},
    {TOptionId::NoSidecars, '\0', "no-sidecars", "", "",
     "Leave sidecars and edit files (NAME.xmp, .aae,\n.thm, ...) where they are"},
    {TOptionId::NoPairs, '\0', "no-pairs", "", "",
     "Name raw and JPEG files, photos and their videos,\neach on its own"},
    {TOptionId::Verbose, 'v', "verbose", "", "",
     "Print the files that follow each photo too, and\ncount every outcome at the end"},
    {TOptionId::Quiet, 'q', "quiet", "", "", "Print only errors and the summary line"},
    {TOptionId::NoProgress, '\0', "no-progress", "", "", "Show no progress line on a terminal"},
    {TOptionId::Format, '\0', "format", "", "PATTERN",
     "Name files by PATTERN: %Y %m %d %H %M %S, %f\n(subseconds), %n (own name), %t (tag), %%"},
    {TOptionId::Shift, '\0', "shift", "", "OFFSET",
     "Shift every date by [+|-][DAYS ]HH:MM[:SS] first,\nto fix a camera clock"},
    {TOptionId::Into, '\0', "into", "", "DIR",
     "Move (or with -c copy) the files into DIR, which may\nhold date fields: --into=~/Pictures/%Y/%m"},
    {TOptionId::NoJournal, '\0', "no-journal", "", "", "Keep no journal of the run: it cannot be undone"},
    {TOptionId::Undo, '\0', "undo", "", "RUN",
     "Revert the last run in this folder, or RUN (a name\n--undo=list shows, or a journal file); with "
     "-n\nshow what it would do",
     true},
    {TOptionId::Directory, 'C', "directory", "", "DIR",
     "Work as if started in DIR: masks, -r and the names\nshown are relative to it"},
    {TOptionId::Help, 'h', "help", "", "", "Print this help and end"},
    {TOptionId::Version, 'V', "version", "", "", "Print the version and end"},
};

// Every later argument is a file name, even one starting with "-".
inline constexpr std::string_view EndOfOptions = "--";

// The tags "-o" reads, in order.
inline const std::vector<std::string> CaptureTimeTags = {"DateTimeOriginal", "DateTimeDigitized", "DateTime"};
// "--date" also takes the file's name: a date and time written in it, or
// with FileNameDate a date alone.
inline constexpr std::string_view FileNameSource = "FileName";
inline constexpr std::string_view FileNameDateSource = "FileNameDate";
// The sources of a date and time: the only names "--date" takes.
inline const std::vector<std::string> DateTagNames = {"DateTime", "DateTimeOriginal", "DateTimeDigitized",
                                                      std::string(FileNameSource),
                                                      std::string(FileNameDateSource)};

// How an option was spelt: the rules for its value differ.
enum class TSpelling : uint8_t {
  Slash, // "/t:" takes what it is given, empty included
  Dash,  // a value is checked as it is read
};

// Applies option O, spelt Spelling as the user wrote it ("-t", "--tag",
// "/t:"), with its Value (empty for an option that takes none), to the run
// settings. Returns the exit status when the run must end here: help,
// version, or a value refused (already printed).
std::optional<TExitStatus> ApplyOption(const TOption& O, TSpelling How, std::string_view Spelling,
                                       std::string_view Value);

// Whether Text can be a tag, part of a file name: it holds no path separator.
bool IsLegalTag(std::string_view Text);

// Text in single quotes, as refusals quote what was typed.
std::string Quoted(std::string_view Text);

// Prints "snapstamp: " Message and the pointer to --help; returns Status.
TExitStatus Refuse(std::string_view Message, TExitStatus Status = TExitStatus::Failed);

} // namespace app
