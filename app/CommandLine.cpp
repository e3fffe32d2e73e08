// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "DashOptions.h"
#include "Options.h"
#include "Settings.h"
#include "rtl/AsciiCase.h"
#include "rtl/CommandLineRules.h"
#include "rtl/Console.h"
#include "rtl/FileSystem.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace app {

namespace {

// A slash word is exact; one ending in ':' takes the rest of the word.
bool IsSpeltBy(const TOption& O, std::string_view Arg) {
  if (O.Slash.empty())
    return false;
  return O.Slash.back() == ':' ? Arg.starts_with(O.Slash) : Arg == O.Slash;
}

// An argument that is no slash word is ignored without a message.
void ApplySlashWord(std::string_view Arg) {
  for (const TOption& O : Options)
    if (IsSpeltBy(O, Arg)) {
      ApplyOption(O, TSpelling::Slash, O.Slash,
                  Arg.substr(O.ValueName.empty() ? Arg.size() : O.Slash.size()));
      return;
    }
}

bool HasMaskCharacter(std::string_view Name) { return Name.find_first_of("*?()") != std::string_view::npos; }

TExitStatus Fail(std::string_view Message, TExitStatus Status) {
  rtl::WriteLine(Message);
  rtl::WriteLine("");
  return Status;
}

// A tag from "/t:" is checked once every slash word has been read: the
// last one counts.
std::optional<TExitStatus> CheckTag() {
  if (!IsLegalTag(Settings.Tag))
    return Fail("Error, tag can't hold a path separator", TExitStatus::Failed);
  return std::nullopt;
}

// Two or more file names form a list run: options count wherever they stand
// and every name is checked before anything changes.
std::optional<TExitStatus> ParseFileList(const std::vector<std::string>& Args) {
  // A shell's expansion gives thousands of names: a search of the list for
  // each would take longer than the run.
  std::unordered_set<std::string_view> Seen;
  for (const std::string& Arg : Args) {
    if (rtl::IsOptionArgument(Arg))
      ApplySlashWord(Arg);
    else if (Seen.insert(Arg).second)
      Settings.FileList.push_back(Arg);
  }
  if (const auto Status = CheckTag())
    return Status;
  for (const std::string& Name : Settings.FileList)
    if (!rtl::EntryExists(Name))
      return Fail("Error, file wasn't found", TExitStatus::NotFound);
  return std::nullopt;
}

// "--undo" reverts a whole run: a file name beside it would suggest less.
std::optional<TExitStatus> UndoArguments(const std::vector<std::string>& Args) {
  if (std::any_of(Args.begin(), Args.end(), [](const std::string& A) { return !rtl::IsOptionArgument(A); }))
    return Refuse("option '--undo' reverts a whole run and takes no file names");
  return std::nullopt;
}

} // namespace

void ShowUsage() {
  rtl::WriteLine("");
  rtl::WriteLine("Snapstamp, copyright (C) 2026 the Snapstamp authors");
  rtl::WriteLine("  Documentation: man snapstamp, or README.md in the sources");
  rtl::WriteLine("");
  rtl::WriteLine("Snapstamp [/c] [/r] [/s] [/t:tag] <filename>");
  for (const TOption& O : Options)
    if (!O.Slash.empty())
      rtl::WriteLine({" ", O.Slash.substr(0, 2), " : ", O.Help});
  rtl::WriteLine("");
}

std::optional<TExitStatus> ParseCommandLine(std::vector<std::string> Args) {
  if (const auto Status = TakeDashOptions(Args))
    return Status;
  // An empty argument names nothing; an option's empty value has been
  // refused above, before it could take the next word.
  std::erase(Args, std::string());
  if (Settings.Undo)
    return UndoArguments(Args);
  if (rtl::ShellExpandsWildcards && std::count_if(Args.begin(), Args.end(), [](const std::string& A) {
                                      return !rtl::IsOptionArgument(A);
                                    }) >= 2)
    return ParseFileList(Args);
  if (!Args.empty()) {
    for (size_t I = 0; I + 1 < Args.size(); ++I)
      ApplySlashWord(Args[I]);
    if (const auto Status = CheckTag())
      return Status;
    const std::string& Last = Args.back();
    if (!rtl::IsOptionArgument(Last)) {
      Settings.FileArg = Last;
      Settings.MaskMode = HasMaskCharacter(Settings.FileArg);
    }
    if (Settings.MaskMode) {
      if (rtl::IsIllegalMask(Settings.FileArg))
        return Fail("Error, file mask isn't legal", TExitStatus::IllegalMask);
      Settings.FileArg = rtl::LowercaseAscii(Settings.FileArg);
    } else if (!Settings.FileArg.empty() && !rtl::FileExists(Settings.FileArg)) {
      return Fail("Error, file wasn't found", TExitStatus::NotFound);
    }
  }
  if (Settings.FileArg.empty()) {
    ShowUsage();
    return TExitStatus::Failed;
  }
  return std::nullopt;
}

} // namespace app
