// SPDX-License-Identifier: MIT
#include "Console.h"

#include "Exceptions.h"

#include <new>
#include <string>

namespace rtl {

// Implemented per platform: writes all of Data to standard output.
bool WriteStdout(std::string_view Data);
// Implemented per platform: whether standard output is a terminal.
bool StdoutIsTerminal();

namespace {

constexpr size_t FlushThreshold = 64 * 1024;

struct TOutput {
  std::string Buffer;
  bool Ok = true;
  const bool Terminal = StdoutIsTerminal();
  ~TOutput() { FlushBuffer(); }
  void FlushBuffer() {
    if (!Buffer.empty() && Ok)
      Ok = WriteStdout(Buffer);
    Buffer.clear();
  }
};

TOutput& Output() {
  static TOutput Instance;
  return Instance;
}

// A name may hold an escape sequence or a line end: on a terminal, no byte
// of a line may act on the terminal.
void MaskControls(std::string& Text, size_t From) {
  for (size_t I = From; I < Text.size(); ++I)
    if (static_cast<unsigned char>(Text[I]) < 0x20 || Text[I] == 0x7F)
      Text[I] = '?';
}

} // namespace

void WriteLine(std::string_view Text) { WriteLine({Text}); }

void WriteLine(std::initializer_list<std::string_view> Pieces) {
  TOutput& O = Output();
  const size_t Start = O.Buffer.size();
  for (const std::string_view Piece : Pieces)
    O.Buffer.append(Piece);
  if (O.Terminal)
    MaskControls(O.Buffer, Start);
  O.Buffer.append(LineEnd);
  if (O.Terminal || O.Buffer.size() >= FlushThreshold)
    O.FlushBuffer();
}

void Flush() { Output().FlushBuffer(); }

bool OutputOk() { return Output().Ok; }

std::string FileAndReason(std::string_view Name, std::string_view Reason) {
  return std::string(Name).append(": ").append(Reason);
}

void ShowException(const std::exception& E) {
  std::string ClassName = "Exception";
  std::string Message = E.what();
  if (const auto* RE = dynamic_cast<const Exception*>(&E)) {
    ClassName = RE->ClassName();
  } else if (dynamic_cast<const std::bad_alloc*>(&E) != nullptr) {
    ClassName = "EOutOfMemory";
    Message = "Out of memory";
  }
  std::string Where = "Exception " + ClassName + " in module snapstamp";
  if (const auto* RE = dynamic_cast<const Exception*>(&E); RE != nullptr && !RE->GetFileName().empty())
    Where.append(": ").append(FileAndReason(RE->GetFileName(), RE->GetReason()));
  WriteLine(Where + ".");
  WriteLine(Message + ".");
  Flush();
}

} // namespace rtl
