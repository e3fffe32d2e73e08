// SPDX-License-Identifier: MIT
// Error classes of the run-time layer. Every error carries a message text;
// ClassName() names the class in the report for an uncaught error.
#pragma once

#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
  explicit Exception(std::string AMessage) : Message(std::move(AMessage)) {}
  // An error about one file: FileName and the system's Reason are shown
  // with the report, apart from the message.
  Exception(std::string AMessage, std::string AFileName, std::string AReason)
      : Message(std::move(AMessage)), FileName(std::move(AFileName)), Reason(std::move(AReason)) {}

  const std::string& GetMessage() const noexcept { return Message; }
  const char* what() const noexcept override { return Message.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

  // Empty when the error names no file.
  const std::string& GetFileName() const noexcept { return FileName; }
  const std::string& GetReason() const noexcept { return Reason; }

private:
  std::string Message;
  std::string FileName;
  std::string Reason;
};

// Raised when a file cannot be opened.
class EFOpenError : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EFOpenError"; }
};

// Raised when reading an open file fails.
class EReadError : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EReadError"; }
};

// Raised between two file operations once an interrupting signal arrived;
// ends the run with 128 plus the signal's number.
class EInterrupted : public Exception {
public:
  explicit EInterrupted(int ASignal) : Exception("Interrupted"), Signal(ASignal) {}
  const char* ClassName() const noexcept override { return "EInterrupted"; }
  int GetSignal() const noexcept { return Signal; }

private:
  int Signal;
};

} // namespace rtl
