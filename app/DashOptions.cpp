// SPDX-License-Identifier: MIT
#include "DashOptions.h"

#include "CommandLine.h"
#include "Settings.h"
#include "app/Version.h"
#include "exif/vxJpegInfo.h"
#include "rtl/Console.h"

#include <algorithm>

namespace app {

namespace {

constexpr size_t HelpColumn = 24;

TExitStatus Refuse(std::string_view Message) {
  rtl::WriteLine({"snapstamp: ", Message});
  rtl::WriteLine("Try 'snapstamp --help' for more information.");
  return TExitStatus::Failed;
}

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

// "--date=" takes a comma-separated list of tag names as the listing shows them.
std::optional<TExitStatus> SetDateTags(std::string_view List) {
  std::vector<std::string> Tags;
  for (;;) {
    const size_t Comma = List.find(',');
    const std::string_view Name = List.substr(0, Comma);
    if (Name.empty())
      return Refuse("option '--date' needs tag names separated by commas");
    if (!exif::IsTagName(Name))
      return Refuse("unknown tag name '" + std::string(Name) + "' for '--date'");
    Tags.emplace_back(Name);
    if (Comma == std::string_view::npos)
      break;
    List.remove_prefix(Comma + 1);
  }
  DateTags = std::move(Tags);
  return std::nullopt;
}

std::optional<TExitStatus> Apply(const TDashOption& O, std::string_view Value) {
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
  case TDashAction::Tag:
    Tag = Value;
    break;
  case TDashAction::DryRun:
    DryRun = true;
    break;
  case TDashAction::Original:
    DateTags = CaptureTimeTags;
    break;
  case TDashAction::Date:
    return SetDateTags(Value);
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
  }
  return std::nullopt;
}

// Args[I] is "--name" or "--name=value"; a value may also be the next argument.
std::optional<TExitStatus> TakeLong(const std::vector<std::string>& Args, size_t& I) {
  const std::string_view Arg = std::string_view(Args[I]).substr(2);
  const size_t Equals = Arg.find('=');
  const std::string_view Name = Arg.substr(0, Equals);
  const TDashOption* O = FindLong(Name);
  if (O == nullptr)
    return Refuse("unknown option '--" + std::string(Name) + "'");
  if (O->ValueName.empty()) {
    if (Equals != std::string_view::npos)
      return Refuse("option '--" + std::string(Name) + "' takes no value");
    return Apply(*O, {});
  }
  if (Equals != std::string_view::npos)
    return Apply(*O, Arg.substr(Equals + 1));
  if (I + 1 >= Args.size())
    return Refuse("option '--" + std::string(Name) + "' needs a value");
  return Apply(*O, Args[++I]);
}

// Args[I] is "-abc": bundled letters; one that takes a value takes the rest
// of the argument, or the next argument when nothing is left.
std::optional<TExitStatus> TakeShort(const std::vector<std::string>& Args, size_t& I) {
  const std::string_view Arg = Args[I];
  for (size_t At = 1; At < Arg.size(); ++At) {
    const TDashOption* O = FindShort(Arg[At]);
    if (O == nullptr || Arg[At] == '\0')
      return Refuse("unknown option '-" + std::string(1, Arg[At]) + "'");
    if (O->ValueName.empty()) {
      if (const auto Status = Apply(*O, {}))
        return Status;
      continue;
    }
    if (At + 1 < Arg.size())
      return Apply(*O, Arg.substr(At + 1));
    if (I + 1 >= Args.size())
      return Refuse("option '-" + std::string(1, Arg[At]) + "' needs a value");
    return Apply(*O, Args[++I]);
  }
  return std::nullopt;
}

bool IsDashOption(std::string_view Arg) { return Arg.size() >= 2 && Arg.front() == '-'; }

} // namespace

std::optional<TExitStatus> TakeDashOptions(std::vector<std::string>& Args) {
  std::vector<std::string> Rest;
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
    if (const auto Status = Long ? TakeLong(Args, I) : TakeShort(Args, I))
      return Status;
  }
  Args = std::move(Rest);
  return std::nullopt;
}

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
