// SPDX-License-Identifier: MIT
// Error classes of the run-time layer. Every error carries a message text;
// ClassName() names the class in the report for an uncaught error.
#pragma once

#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  // An error about one file: FileName and the system's Reason are shown
  // with the report, apart from the message.
  Exception(std::string Message, std::string FileName, std::string Reason)
      : FMessage(std::move(Message)), FFileName(std::move(FileName)), FReason(std::move(Reason)) {}

  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

  // Empty when the error names no file.
  const std::string& FileName() const noexcept { return FFileName; }
  const std::string& Reason() const noexcept { return FReason; }
  // Names the file when the error does not yet, with Reason unless it has one.
  void SetFileIfNone(const std::string& FileName, const std::string& Reason) {
    if (!FFileName.empty())
      return;
    FFileName = FileName;
    if (FReason.empty())
      FReason = Reason;
  }

private:
  std::string FMessage;
  std::string FFileName;
  std::string FReason;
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
  explicit EInterrupted(int Signal) : Exception("Interrupted"), FSignal(Signal) {}
  const char* ClassName() const noexcept override { return "EInterrupted"; }
  int Signal() const noexcept { return FSignal; }

private:
  int FSignal;
};

} // namespace rtl
