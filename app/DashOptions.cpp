// SPDX-License-Identifier: MIT
#include "DashOptions.h"

#include "CommandLine.h"
#include "Settings.h"
#include "app/Version.h"
#include "rtl/AsciiCase.h"
#include "rtl/CommandLineRules.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <algorithm>

namespace app {

namespace {

constexpr size_t HelpColumn = 24;

TExitStatus Refuse(std::string_view Message, TExitStatus Status = TExitStatus::Failed) {
  rtl::WriteLine({"snapstamp: ", Message});
  rtl::WriteLine("Try 'snapstamp --help' for more information.");
  return Status;
}

std::string Quoted(std::string_view Text) { return "'" + std::string(Text) + "'"; }

const TDashOption* FindShort(char C) {
  const auto* It = std::find_if(std::begin(DashOptions), std::end(DashOptions),
                                [C](const TDashOption& O) { return O.Short == C; });
  return It == std::end(DashOptions) ? nullptr : It;
}

const TDashOption* FindLong(std::string_view Name) {
  const auto* It = std::find_if(std::begin(DashOptions), std::end(DashOptions),
                                [Name](const TDashOption& O) { return O.Long == Name; });
  return It == std::end(DashOptions) ? nullptr : It;
}

// The canonical spelling of a tag that holds a date, or nothing.
const std::string* DateTagNamed(std::string_view Name) {
  const auto It = std::find_if(DateTagNames.begin(), DateTagNames.end(),
                               [Name](const std::string& T) { return rtl::SameTextAscii(T, Name); });
  return It == DateTagNames.end() ? nullptr : &*It;
}

std::string DateTagList() {
  std::string R;
  for (const std::string& Name : DateTagNames)
    R.append(R.empty() ? "" : ", ").append(Name);
  return R;
}

// "--date=" takes a comma-separated list of the tags that hold a date.
std::optional<TExitStatus> SetDateTags(std::string_view List) {
  std::vector<std::string> Tags;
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
    List.remove_prefix(Comma + 1);
  }
  DateTags = std::move(Tags);
  return std::nullopt;
}

// A tag is part of each new name: it must never lead into another folder.
std::optional<TExitStatus> SetTag(std::string_view Spelling, std::string_view Value) {
  if (!IsLegalTag(Value))
    return Refuse("option " + Quoted(Spelling) + ": tag " + Quoted(Value) + " holds a path separator");
  Tag = Value;
  return std::nullopt;
}

// The run works from Dir as if it had been started there.
std::optional<TExitStatus> ChangeDirectory(std::string_view Dir) {
  std::string Reason;
  if (!rtl::SetCurrentDir(std::string(Dir), Reason))
    return Refuse("can't change to folder " + rtl::FileAndReason(Dir, Reason), TExitStatus::NotFound);
  StartDir = rtl::GetCurrentDir();
  return std::nullopt;
}

std::optional<TExitStatus> ApplyWithValue(const TDashOption& O, std::string_view Spelling,
                                          std::string_view Value) {
  if (Value.empty())
    return Refuse("option " + Quoted(Spelling) + " needs a non-empty value");
  switch (O.Action) {
  case TDashAction::Tag:
    return SetTag(Spelling, Value);
  case TDashAction::Date:
    return SetDateTags(Value);
  case TDashAction::Directory:
    return ChangeDirectory(Value);
  default:
    return std::nullopt;
  }
}

std::optional<TExitStatus> Apply(const TDashOption& O) {
  switch (O.Action) {
  case TDashAction::Info:
    InfoMode = true;
    break;
  case TDashAction::Copy:
    CopyMode = true;
    break;
  case TDashAction::Recursive:
    Recursive = true;
    break;
  case TDashAction::Suffix:
    UsePrefix = false;
    break;
  case TDashAction::DryRun:
    DryRun = true;
    break;
  case TDashAction::Original:
    DateTags = CaptureTimeTags;
    break;
  case TDashAction::KeepGoing:
    KeepGoing = true;
    break;
  case TDashAction::NoSidecars:
    UseSidecars = false;
    break;
  case TDashAction::Help:
    ShowUsage();
    ShowDashOptions();
    return TExitStatus::Completed;
  case TDashAction::Version:
    rtl::WriteLine(VersionLine);
    return TExitStatus::Completed;
  default:
    break;
  }
  return std::nullopt;
}

bool IsDashOption(std::string_view Arg) { return Arg.size() >= 2 && Arg.front() == '-'; }

// The option whose value was the argument after it, remembered so that a
// value that leaves no file behind can be told apart from a missing file.
struct TSeparateValue {
  std::string Spelling, Value;
};

// The value of the option spelt Args[I] is the next argument, which must
// be no option: an empty value before it must not let it take the next one.
std::optional<TExitStatus> TakeNextAsValue(const TDashOption& O, std::string_view Spelling,
                                           const std::vector<std::string>& Args, size_t& I,
                                           TSeparateValue& Taken) {
  if (I + 1 >= Args.size())
    return Refuse("option " + Quoted(Spelling) + " needs a value");
  const std::string& Next = Args[I + 1];
  if (IsDashOption(Next) || rtl::IsOptionArgument(Next))
    return Refuse("option " + Quoted(Spelling) + " needs a value, not the option " + Quoted(Next));
  ++I;
  Taken = {std::string(Spelling), Next};
  return ApplyWithValue(O, Spelling, Next);
}

// Args[I] is "--name" or "--name=value"; a value may also be the next argument.
std::optional<TExitStatus> TakeLong(const std::vector<std::string>& Args, size_t& I, TSeparateValue& Taken) {
  const std::string_view Arg = std::string_view(Args[I]).substr(2);
  const size_t Equals = Arg.find('=');
  const std::string_view Name = Arg.substr(0, Equals);
  const std::string Spelling = "--" + std::string(Name);
  const TDashOption* O = FindLong(Name);
  if (O == nullptr)
    return Refuse("unknown option " + Quoted(Spelling));
  if (O->ValueName.empty()) {
    if (Equals != std::string_view::npos)
      return Refuse("option " + Quoted(Spelling) + " takes no value");
    return Apply(*O);
  }
  if (Equals != std::string_view::npos)
    return ApplyWithValue(*O, Spelling, Arg.substr(Equals + 1));
  return TakeNextAsValue(*O, Spelling, Args, I, Taken);
}

// Args[I] is "-abc": bundled letters; one that takes a value takes the rest
// of the argument, or the next argument when nothing is left.
std::optional<TExitStatus> TakeShort(const std::vector<std::string>& Args, size_t& I, TSeparateValue& Taken) {
  const std::string_view Arg = Args[I];
  for (size_t At = 1; At < Arg.size(); ++At) {
    const std::string Spelling = std::string("-") + Arg[At];
    const TDashOption* O = FindShort(Arg[At]);
    if (O == nullptr || Arg[At] == '\0')
      return Refuse("unknown option " + Quoted(Spelling));
    if (O->ValueName.empty()) {
      if (const auto Status = Apply(*O))
        return Status;
      continue;
    }
    if (At + 1 < Arg.size())
      return ApplyWithValue(*O, Spelling, Arg.substr(At + 1));
    return TakeNextAsValue(*O, Spelling, Args, I, Taken);
  }
  return std::nullopt;
}

// Whether Args holds a word that can be the file argument.
bool HasFileArgument(const std::vector<std::string>& Args) {
  return std::any_of(Args.begin(), Args.end(),
                     [](const std::string& A) { return !A.empty() && !rtl::IsOptionArgument(A); });
}

} // namespace

std::optional<TExitStatus> TakeDashOptions(std::vector<std::string>& Args) {
  std::vector<std::string> Rest;
  TSeparateValue Taken;
  for (size_t I = 0; I < Args.size(); ++I) {
    if (Args[I] == EndOfOptions) {
      Rest.insert(Rest.end(), Args.begin() + static_cast<std::ptrdiff_t>(I) + 1, Args.end());
      break;
    }
    if (!IsDashOption(Args[I])) {
      Rest.push_back(Args[I]);
      continue;
    }
    const bool Long = Args[I][1] == '-';
    if (const auto Status = Long ? TakeLong(Args, I, Taken) : TakeShort(Args, I, Taken))
      return Status;
  }
  // "snapstamp -t IMG.JPG": the value took the only name there was.
  if (!Taken.Spelling.empty() && !HasFileArgument(Rest))
    return Refuse("option " + Quoted(Taken.Spelling) + " took " + Quoted(Taken.Value) +
                  " as its value, and no file is left");
  Args = std::move(Rest);
  return std::nullopt;
}

bool IsLegalTag(std::string_view Text) { return !rtl::HoldsPathSeparator(Text); }

void ShowDashOptions() {
  rtl::WriteLine("Options in GNU form, anywhere before \"--\" (short ones may be bundled: -rc):");
  for (const TDashOption& O : DashOptions) {
    std::string Left = O.Short != '\0' ? std::string("  -") + O.Short + ", --" : std::string("      --");
    Left.append(O.Long);
    if (!O.ValueName.empty())
      Left.append("=").append(O.ValueName);
    Left.resize(std::max(HelpColumn, Left.size() + 1), ' ');
    std::string_view Help = O.Help;
    for (size_t Break = Help.find('\n'); Break != std::string_view::npos; Break = Help.find('\n')) {
      rtl::WriteLine({Left, Help.substr(0, Break)});
      Left.assign(HelpColumn, ' ');
      Help.remove_prefix(Break + 1);
    }
    rtl::WriteLine({Left, Help});
  }
  rtl::WriteLine(
      {"      --", std::string(HelpColumn - 8, ' '), "End the options: every later argument is a file"});
  rtl::WriteLine("");
}

} // namespace app
