// SPDX-License-Identifier: MIT
#include "JournalText.h"

#include "rtl/FileNames.h"

#include <algorithm>
#include <charconv>

namespace app {

namespace {

// Lowercase digits indexed by a nibble, so AppendEscaped writes control bytes as \x and two
// lowercase hex digits; HexValue reads either case back.
constexpr std::string_view HexDigits = "0123456789abcdef";

// Maps one hex digit of either case to 0..15; any other character gives nothing, which makes
// Unescape refuse the field.
std::optional<int> HexValue(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  return std::nullopt;
}

// The name an escaped field stands for; nothing for a broken escape or a
// NUL, which no name holds.
std::optional<std::string> Unescape(std::string_view Field) {
  std::string R;
  for (size_t I = 0; I < Field.size(); ++I) {
    if (Field[I] != '\\') {
      R.push_back(Field[I]);
      continue;
    }
    // Steps past the backslash; a backslash as the field's last character reads as NUL here and
    // falls to the refusal below.
    const char E = ++I < Field.size() ? Field[I] : '\0';
    if (E == '\\' || E == 't' || E == 'n' || E == 'r') {
      R.push_back(E == 't' ? '\t' : E == 'n' ? '\n' : E == 'r' ? '\r' : '\\');
    } else if (E == 'x' && I + 2 < Field.size() && HexValue(Field[I + 1]) && HexValue(Field[I + 2])) {
      R.push_back(static_cast<char>(*HexValue(Field[I + 1]) * 16 + *HexValue(Field[I + 2])));
      I += 2;
    } else {
      return std::nullopt;
    }
  }
  // "\x00" decodes to a NUL byte; refusing it here keeps every returned name free of NUL.
  if (R.find('\0') != std::string::npos)
    return std::nullopt;
  return R;
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "", "b", and a line with no tab
// gives one field, so callers can check field counts exactly.
std::vector<std::string_view> Fields(std::string_view Line) {
  std::vector<std::string_view> R;
  for (size_t Tab = Line.find('\t'); Tab != std::string_view::npos; Tab = Line.find('\t')) {
    R.push_back(Line.substr(0, Tab));
    Line.remove_prefix(Tab + 1);
  }
  R.push_back(Line);
  return R;
}

// Accepts only a whole, nonempty decimal integer that fits int64: "12x", "" and "+5" fail, while
// "-3" passes and callers reject negatives where they must.
std::optional<int64_t> Number(std::string_view Text) {
  int64_t V = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  if (Error != std::errc() || End != Text.data() + Text.size() || Text.empty())
    return std::nullopt;
  return V;
}

// An absolute folder written the one way it can be: no "." or "..", no
// doubled or trailing separator. The root alone passes: a run into
// another drive or device journals its shots from there.
bool IsPlainFolder(std::string_view Folder) {
  // An empty root means a relative folder; what follows the root must pass StaysInside, which
  // refuses empty, "." and ".." parts.
  const std::string_view Root = rtl::RootOf(Folder);
  return !Root.empty() && (Folder.size() == Root.size() || StaysInside(Folder.substr(Root.size())));
}

} // namespace

// Remove gets "X" through the default branch; Move finds a line's op by comparing against these
// letters, so each op needs its own letter.
const char* OpLetter(TJournalOp Op) {
  switch (Op) {
  case TJournalOp::Rename:
    return "R";
  case TJournalOp::Copy:
    return "C";
  case TJournalOp::Settle:
    return "S";
  default:
    return "X";
  }
}

namespace {

// The moves whose line carries a size and a time: a copy's original, a
// removed copy's.
bool IsStamped(TJournalOp Op) { return Op == TJournalOp::Copy || Op == TJournalOp::Remove; }

constexpr TJournalOp Ops[] = {TJournalOp::Rename, TJournalOp::Copy, TJournalOp::Settle, TJournalOp::Remove};

const char* KindWord(TRunKind Kind) {
  switch (Kind) {
  case TRunKind::Rename:
    return "rename";
  case TRunKind::Copy:
    return "copy";
  default:
    return "undo";
  }
}

// The reader's state while it goes through the lines.
class TReader {
public:
  // Record and Why belong to ReadJournalText; the reader fills the parsed journal into one and the
  // first refusal reason into the other.
  TReader(TJournalRecord& ARecord, std::string& AWhy) : Record(ARecord), Why(AWhy) {}

  bool Line(size_t Number, std::string_view Text) {
    const std::vector<std::string_view> F = Fields(Text);
    const bool Ok = Number == 0   ? Text == JournalMagic
                    : Number == 1 ? Folder(F)
                    : Number == 2 ? Start(F)
                    : Number == 3 ? Kind(F)
                                  : Entry(F);
    // A more specific reason already set by a helper, such as a name leaving the folder, is kept;
    // only otherwise does the reason name the line, counted from 1.
    if (!Ok && Why.empty())
      Why = "line " + std::to_string(Number + 1) + " is not a journal line";
    return Ok;
  }

private:
  TJournalRecord& Record;
  std::string& Why;

  bool Folder(const std::vector<std::string_view>& F) {
    std::optional<std::string> Name = F.size() == 2 && F[0] == "folder" ? Unescape(F[1]) : std::nullopt;
    if (Name && !IsPlainFolder(*Name))
      Why = "its folder is not a plain absolute folder";
    // Start is checked against Record.Folder, so the folder line must be accepted before the start
    // line is read.
    if (!Name || !IsPlainFolder(*Name))
      return false;
    Record.Folder = std::move(*Name);
    return true;
  }

  // The start folder lies in the folder: the names of a run started there
  // may reach no further up.
  bool Start(const std::vector<std::string_view>& F) {
    std::optional<std::string> Name = F.size() == 2 && F[0] == "start" ? Unescape(F[1]) : std::nullopt;
    // The prefix is the folder followed by a separator, so a start is accepted only when it is the
    // folder itself or lies below it.
    const std::string Prefix = rtl::JoinPath(Record.Folder, "");
    if (!Name || !IsPlainFolder(*Name) || (*Name != Record.Folder && !Name->starts_with(Prefix)))
      return false;
    Record.Start = std::move(*Name);
    return true;
  }

  bool Kind(const std::vector<std::string_view>& F) {
    if (F.size() != 2 || F[0] != "run")
      return false;
    // Each kind is compared with the word KindWord writes, so JournalHeader and the reader share
    // one spelling.
    for (const TRunKind K : {TRunKind::Rename, TRunKind::Copy, TRunKind::Undo})
      if (F[1] == KindWord(K)) {
        Record.Kind = K;
        return true;
      }
    return false;
  }

  bool Entry(const std::vector<std::string_view>& F) {
    if (F.size() == 1 && F[0] == "shot") {
      // Every shot has a move: a run of empty shots is no journal.
      if (!Record.Shots.empty() && Record.Shots.back().empty())
        return false;
      // Opens a new, empty shot; the moves that follow attach to it.
      Record.Shots.emplace_back();
      return true;
    }
    if (F.size() == 1 && (F[0] == "end" || F[0] == "undone")) {
      (F[0] == "end" ? Record.Ended : Record.Undone) = true;
      return true;
    }
    if (F.size() == 2 && F[0] == "dir")
      return FolderMade(F[1]);
    // A done mark has 2 fields (K), 3 (K and B) or 7 (with the made file); a missing B counts as
    // 0, the last shot.
    if ((F.size() == 2 || F.size() == 3 || F.size() == 7) && F[0] == "done")
      return DoneMark(F, F.size() >= 3 ? F[2] : "0");
    return Move(F);
  }

  // Back counts shots from the last one: runs overlap their shots' moves.
  bool DoneMark(const std::vector<std::string_view>& F, std::string_view Back) {
    // Example: with 3 shots, "done\t1\t2" marks move 1 of Shots[3-1-2] = Shots[0]; a B of 3 or
    // more, or a K past that shot's moves, refuses the line.
    const std::optional<int64_t> K = Number(F[1]);
    const std::optional<int64_t> B = Number(Back);
    if (!K || !B || *K < 0 || *B < 0 || static_cast<uint64_t>(*B) >= Record.Shots.size())
      return false;
    TJournalShot& Shot = Record.Shots[Record.Shots.size() - 1 - static_cast<size_t>(*B)];
    if (static_cast<uint64_t>(*K) >= Shot.size())
      return false;
    TJournalMove& M = Shot[static_cast<size_t>(*K)];
    M.Done = true;
    // Only the seven-field form goes on to read the file identity.
    return F.size() != 7 || Made(F, M);
  }

  // The identity fields of a done mark; device and number are written as
  // signed numbers of their bits.
  static bool Made(const std::vector<std::string_view>& F, TJournalMove& M) {
    const std::optional<int64_t> Size = Number(F[3]);
    const std::optional<int64_t> Time = Number(F[4]);
    const std::optional<int64_t> Dev = Number(F[5]);
    const std::optional<int64_t> Ino = Number(F[6]);
    if (!Size || !Time || !Dev || !Ino || M.Op == TJournalOp::Remove)
      return false;
    // AppendDone wrote device and number as int64 casts of their uint64 bits; casting back
    // restores them bit for bit.
    M.Made = rtl::TFileId{static_cast<uint64_t>(*Dev), static_cast<uint64_t>(*Ino), {*Size, *Time}};
    return true;
  }

  // Records a folder the run made, as an absolute name below Folder; a broken escape or a name
  // leaving the folder fails the line.
  bool FolderMade(std::string_view Field) {
    std::optional<std::string> Name = InsideName(Field);
    if (Name)
      Record.Folders.push_back(std::move(*Name));
    return Name.has_value();
  }

  std::optional<std::string> InsideName(std::string_view Field) {
    std::optional<std::string> Rel = Unescape(Field);
    // A refused name sets its own reason, which Line keeps instead of the line-number reason.
    if (!Rel || !StaysInside(*Rel)) {
      Why = "a name leaves the folder " + Record.Folder;
      return std::nullopt;
    }
    return rtl::JoinPath(Record.Folder, *Rel);
  }

  bool Move(const std::vector<std::string_view>& F) {
    TJournalMove M;
    // Looks the first field up among the four letters; an "X" line becomes Remove.
    const auto* Op =
        std::find_if(std::begin(Ops), std::end(Ops), [&](TJournalOp O) { return F[0] == OpLetter(O); });
    if (Op == std::end(Ops))
      return false;
    M.Op = *Op;
    // Field counts: 3 for R and S, 5 for C, 4 for X (letter, one or two names, then size and time
    // for C and X); a move before any "shot" line is refused.
    const size_t Names = M.Op == TJournalOp::Remove ? 1 : 2;
    const size_t Stamped = IsStamped(M.Op) ? 2 : 0;
    if (F.size() != 1 + Names + Stamped || Record.Shots.empty())
      return false;
    std::optional<std::string> Old = InsideName(F[1]);
    // Remove has no second name; an engaged empty string keeps the check below from refusing it.
    std::optional<std::string> New = Names == 2 ? InsideName(F[2]) : std::string();
    const std::optional<int64_t> Size = Stamped != 0 ? Number(F[1 + Names]) : int64_t{0};
    const std::optional<int64_t> Time = Stamped != 0 ? Number(F[2 + Names]) : int64_t{0};
    if (!Old || !New || !Size || !Time)
      return false;
    M.OldName = std::move(*Old);
    M.NewName = std::move(*New);
    M.Stamp = {*Size, *Time};
    Record.Shots.back().push_back(std::move(M));
    return true;
  }
};

} // namespace

std::string EscapeName(std::string_view Name) {
  std::string R;
  AppendEscaped(R, Name);
  return R;
}

void AppendEscaped(std::string& R, std::string_view Name) {
  // Plain bytes are all but backslash, DEL and those below 0x20; a name of plain bytes only is
  // appended in one piece.
  const auto Plain = [](char C) { return C != '\\' && C != 0x7F && static_cast<unsigned char>(C) >= 0x20; };
  if (std::all_of(Name.begin(), Name.end(), Plain)) {
    R.append(Name); // nearly every name
    return;
  }
  // A tab becomes "\t" and a byte 0x01 becomes "\x01", the forms Unescape decodes.
  for (const char C : Name) {
    const auto U = static_cast<unsigned char>(C);
    if (C == '\\' || C == '\t' || C == '\n' || C == '\r')
      R.append(C == '\\' ? "\\\\" : C == '\t' ? "\\t" : C == '\n' ? "\\n" : "\\r");
    else if (U < 0x20 || U == 0x7F)
      R.append("\\x").append(1, HexDigits[U >> 4]).append(1, HexDigits[U & 15]);
    else
      R.push_back(C);
  }
}

std::string JournalHeader(std::string_view Folder, std::string_view Start, TRunKind Kind) {
  return std::string(JournalMagic) + "\nfolder\t" + EscapeName(Folder) + "\nstart\t" + EscapeName(Start) +
         "\nrun\t" + KindWord(Kind) + "\n";
}

// Escaping keeps a tab or line end inside a name from splitting fields or lines; stamps follow
// only on C and X lines, matching the counts Move demands.
void AppendShot(std::string& Out, const TJournalShot& Shot) {
  Out.append("shot\n");
  for (const TJournalMove& M : Shot) {
    Out.append(OpLetter(M.Op)).append("\t");
    AppendEscaped(Out, M.OldName);
    if (M.Op != TJournalOp::Remove) {
      Out.append("\t");
      AppendEscaped(Out, M.NewName);
    }
    if (IsStamped(M.Op))
      Out.append("\t" + std::to_string(M.Stamp.Size) + "\t" + std::to_string(M.Stamp.ModTime));
    Out.append("\n");
  }
}

void AppendDone(std::string& Out, size_t Index, size_t Back, const rtl::TFileId* Made) {
  Out.append("done\t").append(std::to_string(Index));
  // B is left out when zero and no identity follows; the reader takes the short form "done\tK" as
  // B = 0.
  if (Back > 0 || Made != nullptr)
    Out.append("\t").append(std::to_string(Back));
  if (Made != nullptr)
    for (const uint64_t V : {static_cast<uint64_t>(Made->Stamp.Size),
                             static_cast<uint64_t>(Made->Stamp.ModTime), Made->Device, Made->Number})
      Out.append("\t").append(std::to_string(static_cast<int64_t>(V)));
  Out.append("\n");
}

void AppendFolder(std::string& Out, std::string_view Rel) {
  Out.append("dir\t");
  AppendEscaped(Out, Rel);
  Out.append("\n");
}

// An empty name, or one holding a NUL, names nothing below the folder.
bool StaysInside(std::string_view Rel) {
  if (Rel.empty() || Rel.find('\0') != std::string_view::npos)
    return false;
  for (;;) {
    // Example with "/" as the delimiter: "a/b" passes, "a//b" and "a/" fail on an empty part,
    // "../x" on "..".
    const size_t Delim = Rel.find(rtl::PathDelim);
    const std::string_view Part = Rel.substr(0, Delim);
    if (Part.empty() || Part == "." || Part == ".." || rtl::HoldsPathSeparator(Part))
      return false;
    if (Delim == std::string_view::npos)
      return true;
    Rel.remove_prefix(Delim + 1);
  }
}

std::optional<TJournalRecord> ReadJournalText(std::string_view Text, std::string& Why) {
  TJournalRecord Record;
  TReader Reader(Record, Why);
  size_t Number = 0;
  // Only lines ended by a newline are read; text after the last newline is left unread, and Number
  // ends as the count of complete lines.
  for (size_t End = Text.find('\n'); End != std::string_view::npos; End = Text.find('\n'), ++Number) {
    if (!Reader.Line(Number, Text.substr(0, End)))
      return std::nullopt;
    Text.remove_prefix(End + 1);
  }
  // Empty or cut in its first lines: its run wrote them with its first
  // shot, in one write, and made no move unless that write went through.
  // Why stays empty: there is nothing to repair or undo.
  if (Number < 4)
    return std::nullopt;
  // Four complete header lines with nothing after them still give a record, with no shots.
  return Record;
}

} // namespace app
