// SPDX-License-Identifier: MIT
#include "../Console.h"
#include "Utf8.h"
#include "Win32Api.h"

#include <algorithm>
#include <string_view>

namespace rtl {

const std::string_view LineEnd = "\r\n";

namespace {

constexpr size_t ChunkSize = 1u << 20;

bool IsConsole(HANDLE Out) {
  DWORD Mode = 0;
  return ::GetConsoleMode(Out, &Mode) != 0;
}

// A console shows UTF-16 whatever its code page; the console's code page is
// left alone, so the shell that started the program keeps its own.
bool WriteConsoleText(HANDLE Out, std::string_view Data) {
  const std::wstring Text = WideText(Data);
  std::wstring_view Left = Text;
  while (!Left.empty()) {
    size_t Chunk = std::min(Left.size(), ChunkSize);
    if (Chunk < Left.size() && Left[Chunk - 1] >= 0xD800 && Left[Chunk - 1] <= 0xDBFF)
      --Chunk; // a surrogate pair stays whole
    DWORD Written = 0;
    if (!::WriteConsoleW(Out, Left.data(), static_cast<DWORD>(Chunk), &Written, nullptr) || Written == 0)
      return false;
    Left.remove_prefix(Written);
  }
  return true;
}

// Files and pipes get the UTF-8 bytes as they are: the line ends are
// already CR LF and nothing in between translates them.
bool WriteBytes(HANDLE Out, std::string_view Data) {
  while (!Data.empty()) {
    const DWORD Chunk = static_cast<DWORD>(std::min(Data.size(), ChunkSize));
    DWORD Written = 0;
    if (!::WriteFile(Out, Data.data(), Chunk, &Written, nullptr) || Written == 0)
      return false;
    Data.remove_prefix(Written);
  }
  return true;
}

} // namespace

bool WriteStdout(std::string_view Data) {
  const HANDLE Out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (Out == nullptr || Out == INVALID_HANDLE_VALUE)
    return false;
  return IsConsole(Out) ? WriteConsoleText(Out, Data) : WriteBytes(Out, Data);
}

size_t StderrTerminalWidth() {
  const HANDLE Err = ::GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO Info{};
  if (Err == nullptr || Err == INVALID_HANDLE_VALUE || !IsConsole(Err) ||
      !::GetConsoleScreenBufferInfo(Err, &Info))
    return 0;
  const SHORT Columns = static_cast<SHORT>(Info.srWindow.Right - Info.srWindow.Left + 1);
  return Columns > 1 ? static_cast<size_t>(Columns) : 80;
}

void WriteStderr(std::string_view Data) {
  const HANDLE Err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (Err != nullptr && Err != INVALID_HANDLE_VALUE)
    IsConsole(Err) ? WriteConsoleText(Err, Data) : WriteBytes(Err, Data);
}

// A console without VT sequences is erased by writing blanks over the line.
std::string EraseLineText(size_t Width) { return "\r" + std::string(Width - 1, ' ') + "\r"; }

// A console answers GetConsoleMode; a file or a pipe does not.
bool StdoutIsTerminal() { return IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE)); }

} // namespace rtl
