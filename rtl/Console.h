// SPDX-License-Identifier: MIT
// Buffered standard output: into a file or a pipe, lines are collected and
// written in large blocks, and flushed before an error report and at exit;
// on a terminal, every line is written as it comes, with its control
// characters shown as "?".
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rtl {

// The line end written after every output line ("\n", or "\r\n" on Windows).
extern const std::string_view LineEnd;

// Called before each line to standard output or standard error, so that a
// run that holds back the lines of earlier files (their operations still
// under way) gives them out first: the output keeps the files' order. Set
// by the program; the lines it writes itself do not call it again.
inline void (*BeforeLine)() = nullptr;

// Writes Text followed by the platform's line end.
void WriteLine(std::string_view Text);
// Writes the pieces one after the other, then the line end.
void WriteLine(std::initializer_list<std::string_view> Pieces);
void Flush();
// False once a write to standard output has failed.
bool OutputOk();

// A status line on standard error, drawn in place while a run works, where
// standard error is a terminal. It is erased before every line written to
// a terminal's standard output and by Flush, so the output reads as it
// would without it.
bool StatusLineAvailable();
// Draws Text as the status line: control characters masked, cut to the
// terminal's width.
void ShowStatus(std::string_view Text);
void ClearStatus();
// Writes Text and a line end to standard error.
void WriteErrorLine(std::string_view Text);

// "Name: Reason", the words every report uses that names a file or folder
// and gives the system's reason why an operation on it failed.
std::string FileAndReason(std::string_view Name, std::string_view Reason);

// The report for an error nothing caught: a line naming the error's class
// and, when the error carries them, the file and the reason, then a line
// with its message ending in a full stop.
void ShowException(const std::exception& E);

} // namespace rtl
