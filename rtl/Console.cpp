// SPDX-License-Identifier: MIT
#include "Console.h"

#include "Exceptions.h"

#include <algorithm>
#include <new>
#include <string>

namespace rtl {

// Implemented per platform: writes all of Data to standard output.
bool WriteStdout(std::string_view Data);
// Implemented per platform: whether standard output is a terminal.
bool StdoutIsTerminal();
// Implemented per platform: standard error as a terminal, its width in
// columns (0 when it is no terminal), and writing to it.
size_t StderrTerminalWidth();
void WriteStderr(std::string_view Data);
// The text that takes the cursor to the start of the line and erases it.
std::string EraseLineText(size_t Width);

namespace {

constexpr size_t FlushThreshold = 64 * 1024;

// Lines wait in Buffer[0, Used) until FlushThreshold bytes do. Buffer only
// grows, so that a line is copied in without filling its room first.
struct TOutput {
  std::string Buffer;
  size_t Used = 0;
  bool Ok = true;
  const bool Terminal = StdoutIsTerminal();
  ~TOutput() { FlushBuffer(); }
  void FlushBuffer() {
    if (Used > 0 && Ok)
      Ok = WriteStdout({Buffer.data(), Used});
    Used = 0;
  }
  // Room for Size more bytes; Used is for the caller to advance.
  char* Room(size_t Size) {
    if (Buffer.size() - Used < Size)
      Buffer.resize(std::max(Used + Size, FlushThreshold + FlushThreshold / 4));
    return Buffer.data() + Used;
  }
};

TOutput& Output() {
  static TOutput Instance;
  return Instance;
}

struct TStatus {
  const size_t Width = StderrTerminalWidth();
  bool Shown = false;
};

TStatus& Status() {
  static TStatus Instance;
  return Instance;
}

// The length of the well-formed UTF-8 sequence that starts at Text[I], or
// 0 when none starts there (a stray continuation byte, an overlong form, a
// surrogate, a cut sequence).
size_t Utf8SequenceAt(std::string_view Text, size_t I) noexcept {
  const auto Byte = [&](size_t K) -> unsigned {
    return K < Text.size() ? static_cast<unsigned char>(Text[K]) : 0;
  };
  const unsigned Lead = Byte(I);
  if (Lead < 0x80)
    return 1;
  // Per lead byte: the sequence's length and the range of its second byte.
  struct TForm {
    unsigned First, Last;
    size_t Length;
    unsigned Low, High;
  };
  static constexpr TForm Forms[] = {
      {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
      {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
      {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
  };
  for (const TForm& F : Forms) {
    if (Lead < F.First || Lead > F.Last)
      continue;
    if (Byte(I + 1) < F.Low || Byte(I + 1) > F.High)
      return 0;
    for (size_t K = I + 2; K < I + F.Length; ++K)
      if (Byte(K) < 0x80 || Byte(K) > 0xBF)
        return 0;
    return F.Length;
  }
  return 0;
}

// The C0 controls, DEL, and the C1 controls U+0080 to U+009F (U+009B is a
// terminal's CSI).
bool IsControl(std::string_view Text, size_t I, size_t Length) noexcept {
  const auto B = static_cast<unsigned char>(Text[I]);
  if (Length == 1)
    return B < 0x20 || B == 0x7F;
  return Length == 2 && B == 0xC2 && static_cast<unsigned char>(Text[I + 1]) < 0xA0;
}

// A name may hold an escape sequence or a line end: on a terminal, no byte
// of a line may act on the terminal. Each control character, and each byte
// that is no part of well-formed UTF-8, shows as "?".
void MaskControls(std::string& Text, size_t From) {
  size_t Out = From;
  for (size_t I = From; I < Text.size();) {
    const size_t Length = Utf8SequenceAt(Text, I);
    if (Length == 0 || IsControl(Text, I, Length)) {
      Text[Out++] = '?';
      I += std::max<size_t>(Length, 1);
      continue;
    }
    for (const size_t End = I + Length; I < End;)
      Text[Out++] = Text[I++];
  }
  Text.resize(Out);
}

// A listing writes half a million lines: each piece is copied once.
void AppendLine(TOutput& O, std::initializer_list<std::string_view> Pieces) {
  size_t Size = LineEnd.size();
  for (const std::string_view Piece : Pieces)
    Size += Piece.size();
  char* At = O.Room(Size);
  for (const std::string_view Piece : Pieces)
    At = std::copy(Piece.begin(), Piece.end(), At);
  std::copy(LineEnd.begin(), LineEnd.end(), At);
  O.Used += Size;
}

// On a terminal each line is masked and written at once.
void AppendMaskedLine(TOutput& O, std::initializer_list<std::string_view> Pieces) {
  std::string Line;
  for (const std::string_view Piece : Pieces)
    Line.append(Piece);
  MaskControls(Line, 0);
  AppendLine(O, {Line});
}

// BeforeLine, but not for the lines it writes itself.
void GiveOutHeldLines() {
  static bool Inside = false;
  if (BeforeLine == nullptr || Inside)
    return;
  Inside = true;
  struct TLeave {
    ~TLeave() { Inside = false; }
  } Leave;
  BeforeLine();
}

} // namespace

void WriteLine(std::string_view Text) { WriteLine({Text}); }

void WriteLine(std::initializer_list<std::string_view> Pieces) {
  GiveOutHeldLines();
  TOutput& O = Output();
  if (O.Terminal) {
    AppendMaskedLine(O, Pieces);
    ClearStatus();
  } else {
    AppendLine(O, Pieces);
  }
  if (O.Terminal || O.Used >= FlushThreshold)
    O.FlushBuffer();
}

void Flush() {
  ClearStatus();
  Output().FlushBuffer();
}

bool StatusLineAvailable() { return Status().Width > 0; }

void ShowStatus(std::string_view Text) {
  TStatus& S = Status();
  if (S.Width == 0)
    return;
  std::string Line(Text);
  MaskControls(Line, 0);
  // One column short of the width, so that the line never wraps.
  if (Line.size() >= S.Width)
    Line.resize(S.Width - 1);
  WriteStderr(EraseLineText(S.Width) + Line);
  S.Shown = true;
}

void ClearStatus() {
  TStatus& S = Status();
  if (!S.Shown)
    return;
  WriteStderr(EraseLineText(S.Width));
  S.Shown = false;
}

void WriteErrorLine(std::string_view Text) {
  GiveOutHeldLines();
  ClearStatus();
  std::string Line(Text);
  if (Status().Width > 0)
    MaskControls(Line, 0);
  WriteStderr(Line.append(LineEnd));
}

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
