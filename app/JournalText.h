// SPDX-License-Identifier: MIT
// The text of a run's journal: what its lines say and how they are read
// back. A journal is input like any file: a cut or hostile one is refused
// with a reason, never followed outside the folder it names.
//
//   snapstamp journal 1
//   folder<TAB>FOLDER             absolute, without "." or "..", doubled or
//                                 trailing separators; every name lies below it
//   start<TAB>START               the run's start folder, FOLDER or below it
//   run<TAB>rename|copy|undo
//   shot                          the moves of one shot follow, photo first
//   R<TAB>OLD<TAB>NEW             a rename, written before it happens
//   C<TAB>OLD<TAB>NEW<TAB>SIZE<TAB>TIME   a copy; the copy keeps the original's
//                                 size and modification time, taken here
//   S<TAB>OLD<TAB>NEW             OLD removed, as NEW already held its bytes
//   X<TAB>NAME<TAB>SIZE<TAB>TIME  (undo) a copy removed while unchanged
//   done<TAB>K[<TAB>B]            move K (0: the photo) of the last shot is done,
//                                 or with B of the shot B shots before it
//   done<TAB>K<TAB>B<TAB>SIZE<TAB>TIME<TAB>DEV<TAB>INO
//                                 the same, with what the file under the new
//                                 name was once the move was done: an undo
//                                 acts only on that very file
//   dir<TAB>DIR                   the run made the folder DIR (before its first
//                                 move into it); an undo removes it once empty
//   end                           the run is over
//   undone                        a later --undo reverted the run
//
// Names are relative to the folder, their parts separated by the
// platform's separator; tab, line ends, backslash and other control bytes
// are escaped (\t \n \r \\ \xHH).
#pragma once

#include "rtl/FileIdentity.h"
#include "rtl/StateFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Settle: the original was removed, as the new name already held its bytes
// (a move an earlier run left half done); its undo copies it back.
enum class TJournalOp : uint8_t { Rename, Copy, Remove, Settle };

struct TJournalMove {
  TJournalOp Op = TJournalOp::Rename;
  std::string OldName; // Remove: the copy to remove
  std::string NewName; // empty for Remove
  rtl::TFileStamp Stamp;
  bool Done = false;
  // The file the move made, read back once it was done; none in journals
  // of older runs and for a removal.
  std::optional<rtl::TFileId> Made{};
};
using TJournalShot = std::vector<TJournalMove>;

enum class TRunKind : uint8_t { Rename, Copy, Undo };

// A journal as read back: names absolute, below Folder.
struct TJournalRecord {
  std::string Folder;
  std::string Start;
  TRunKind Kind = TRunKind::Rename;
  std::vector<TJournalShot> Shots;
  std::vector<std::string> Folders; // made by the run, in the order made
  bool Ended = false;
  bool Undone = false;
};

inline constexpr std::string_view JournalMagic = "snapstamp journal 1";

// A move's letter at the start of its line: R, C, S or X.
const char* OpLetter(TJournalOp Op);

std::string EscapeName(std::string_view Name);
void AppendEscaped(std::string& Out, std::string_view Name);

// The first lines of a journal.
std::string JournalHeader(std::string_view Folder, std::string_view Start, TRunKind Kind);
// A shot's lines; its names relative to the folder already.
void AppendShot(std::string& Out, const TJournalShot& Shot);
// Move Index of the shot Back shots before the last one is done, and made
// the file Made.
void AppendDone(std::string& Out, size_t Index, size_t Back = 0, const rtl::TFileId* Made = nullptr);

// The run made the folder Rel.
void AppendFolder(std::string& Out, std::string_view Rel);

// Whether Rel names an entry below a folder: parts neither empty, "." nor
// "..", and none holding a separator or a drive colon.
bool StaysInside(std::string_view Rel);

// Reads a journal's text. A last line without its line end was cut and
// does not count. Nothing, with the reason in Why, for text that is no
// journal or names anything outside its folder; nothing with Why empty
// for one cut before its first shot, which records no move.
std::optional<TJournalRecord> ReadJournalText(std::string_view Text, std::string& Why);

} // namespace app
