// SPDX-License-Identifier: MIT
#include "../Console.h"

#include <cerrno>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rtl {

const std::string_view LineEnd = "\n";

// Loops because write may take only part of the data; an interruption by a signal (EINTR) retries,
// and any other failure returns false with the rest unwritten.
bool WriteStdout(std::string_view Data) {
  while (!Data.empty()) {
    const ssize_t N = ::write(STDOUT_FILENO, Data.data(), Data.size());
    if (N < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    Data.remove_prefix(static_cast<size_t>(N));
  }
  return true;
}

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

size_t StderrTerminalWidth() {
  if (::isatty(STDERR_FILENO) != 1)
    return 0;
  winsize Size{};
  // A failed ioctl, or a reported width of 0 or 1, falls back to 80 columns; 0 is kept for a
  // stderr that is no terminal.
  return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 1 ? Size.ws_col : 80;
}

void WriteStderr(std::string_view Data) {
  while (!Data.empty()) {
    const ssize_t N = ::write(STDERR_FILENO, Data.data(), Data.size());
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0)
      return; // a status line that cannot be drawn is no error of the run
    Data.remove_prefix(static_cast<size_t>(N));
  }
}

// A carriage return, then the terminal's erase-to-end-of-line sequence, so the width is not
// needed.
std::string EraseLineText(size_t /*Width*/) { return "\r\x1b[K"; }

} // namespace rtl
