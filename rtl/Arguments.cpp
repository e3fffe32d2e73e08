// SPDX-License-Identifier: MIT
#include "Arguments.h"

namespace rtl {

namespace {

// Blanks and control characters separate words. DEL and every byte of a
// UTF-8 sequence belong to the word: Windows allows them in names.
bool IsSeparator(char C) noexcept {
  const auto B = static_cast<unsigned char>(C);
  return B <= 0x20;
}

// Reads one word from Line at Pos (past any separators before it) and moves
// Pos past it. False when nothing but separators was left.
bool NextWord(std::string_view Line, size_t& Pos, std::string& Word) {
  while (Pos < Line.size() && IsSeparator(Line[Pos]))
    ++Pos;
  if (Pos == Line.size())
    return false;
  Word.clear();
  bool Quoted = false;
  for (; Pos < Line.size() && (Quoted || !IsSeparator(Line[Pos])); ++Pos) {
    if (Line[Pos] == '"')
      Quoted = !Quoted;
    else
      Word += Line[Pos];
  }
  return true;
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view CommandLine) {
  std::vector<std::string> Args;
  std::string Word;
  size_t Pos = 0;
  if (!NextWord(CommandLine, Pos, Word)) // the program name
    return Args;
  while (NextWord(CommandLine, Pos, Word))
    Args.push_back(Word);
  return Args;
}

} // namespace rtl
