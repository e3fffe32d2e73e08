// SPDX-License-Identifier: MIT
#include "DashOptions.h"

#include "Options.h"
#include "Settings.h"

#include "rtl/CommandLineRules.h"
#include "rtl/Console.h"

#include <algorithm>

namespace app {

namespace {

constexpr size_t HelpColumn = 24;

const TOption* FindShort(char C) {
  const auto* It =
      std::find_if(std::begin(Options), std::end(Options), [C](const TOption& O) { return O.Short == C; });
  return It == std::end(Options) ? nullptr : It;
}

const TOption* FindLong(std::string_view Name) {
  const auto* It = std::find_if(std::begin(Options), std::end(Options),
                                [Name](const TOption& O) { return O.Long == Name; });
  return It == std::end(Options) ? nullptr : It;
}

bool IsDashOption(std::string_view Arg) { return Arg.size() >= 2 && Arg.front() == '-'; }

// The option whose value was the argument after it, remembered so that a
// value that leaves no file behind can be told apart from a missing file.
struct TSeparateValue {
  std::string Spelling, Value;
};

// The value of the option spelt Args[I] is the next argument, which must
// be no option: an empty value before it must not let it take the next one.
std::optional<TExitStatus> TakeNextAsValue(const TOption& O, std::string_view Spelling,
                                           const std::vector<std::string>& Args, size_t& I,
                                           TSeparateValue& Taken) {
  if (I + 1 >= Args.size())
    return Refuse("option " + Quoted(Spelling) + " needs a value");
  const std::string& Next = Args[I + 1];
  if (IsDashOption(Next) || rtl::IsOptionArgument(Next))
    return Refuse("option " + Quoted(Spelling) + " needs a value, not the option " + Quoted(Next));
  ++I;
  Taken = {std::string(Spelling), Next};
  return ApplyOption(O, TSpelling::Dash, Spelling, Next);
}

// Args[I] is "--name" or "--name=value"; a value may also be the next argument.
std::optional<TExitStatus> TakeLong(const std::vector<std::string>& Args, size_t& I, TSeparateValue& Taken) {
  const std::string_view Arg = std::string_view(Args[I]).substr(2);
  const size_t Equals = Arg.find('=');
  const std::string_view Name = Arg.substr(0, Equals);
  const std::string Spelling = "--" + std::string(Name);
  const TOption* O = FindLong(Name);
  if (O == nullptr)
    return Refuse("unknown option " + Quoted(Spelling));
  if (O->ValueName.empty() || (O->OptionalValue && Equals == std::string_view::npos)) {
    if (Equals != std::string_view::npos)
      return Refuse("option " + Quoted(Spelling) + " takes no value");
    return ApplyOption(*O, TSpelling::Dash, Spelling, {});
  }
  if (Equals != std::string_view::npos)
    return ApplyOption(*O, TSpelling::Dash, Spelling, Arg.substr(Equals + 1));
  return TakeNextAsValue(*O, Spelling, Args, I, Taken);
}

// Args[I] is "-abc": bundled letters; one that takes a value takes the rest
// of the argument, or the next argument when nothing is left.
std::optional<TExitStatus> TakeShort(const std::vector<std::string>& Args, size_t& I, TSeparateValue& Taken) {
  const std::string_view Arg = Args[I];
  for (size_t At = 1; At < Arg.size(); ++At) {
    const std::string Spelling = std::string("-") + Arg[At];
    const TOption* O = FindShort(Arg[At]);
    if (O == nullptr || Arg[At] == '\0')
      return Refuse("unknown option " + Quoted(Spelling));
    if (O->ValueName.empty()) {
      if (const auto Status = ApplyOption(*O, TSpelling::Dash, Spelling, {}))
        return Status;
      continue;
    }
    if (At + 1 < Arg.size())
      return ApplyOption(*O, TSpelling::Dash, Spelling, Arg.substr(At + 1));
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
  // "snapstamp -t IMG.JPG": the value took the only name there was. An
  // undo takes no file: "-C card --undo" is whole.
  if (!Taken.Spelling.empty() && !HasFileArgument(Rest) && !Settings.Undo)
    return Refuse("option " + Quoted(Taken.Spelling) + " took " + Quoted(Taken.Value) +
                  " as its value, and no file is left");
  Args = std::move(Rest);
  return std::nullopt;
}

void ShowDashOptions() {
  rtl::WriteLine("Options in GNU form, anywhere before \"--\" (short ones may be bundled: -rc):");
  for (const TOption& O : Options) {
    std::string Left = O.Short != '\0' ? std::string("  -") + O.Short + ", --" : std::string("      --");
    Left.append(O.Long);
    if (!O.ValueName.empty())
      Left.append(O.OptionalValue ? "[=" : "=").append(O.ValueName).append(O.OptionalValue ? "]" : "");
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
