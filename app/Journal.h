// SPDX-License-Identifier: MIT
// The record a real run keeps of its moves, so that a killed run can be
// finished and any run undone. A shot's lines are written before its
// first move, together with the done marks of the shots before: one
// write() per rename shot, one per batch of copies (written unnamed, they
// are named only after it), and nothing is flushed. JournalText.h has the
// format.
#pragma once

#include "FileOps.h"
#include "JournalText.h"
#include "rtl/Exceptions.h"
#include "rtl/StateFiles.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The journal cannot be written: the run stops before the shot it was
// about to begin, so that no move goes unrecorded.
class EJournal : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  const char* ClassName() const noexcept override { return "EJournal"; }
};

// The most shots a run has begun and not yet seen through: a done mark
// can name any of them, and a killed run's recovery looks at as many.
inline constexpr size_t MaxShotsInFlight = 512;

class TJournal {
public:
  explicit TJournal(TRunKind AKind) : Kind(AKind) {}
  ~TJournal() = default;
  TJournal(const TJournal&) = delete;
  TJournal& operator=(const TJournal&) = delete;

  // Records a shot's moves before any of them happens; raises EJournal.
  // A copy's lines are held until WriteHeld: a copy is written under no
  // name, so nothing happens before it is named.
  void BeginShot(const TMove& Photo, const std::vector<TMove>& Companions, bool Copy);
  void BeginShot(TJournalShot Shot, bool Hold = false);
  // Writes the held lines of copies; called before one of them is named.
  void WriteHeld();
  // The move that starts from OldName, of the newest shot begun with one,
  // is done, and NewName (when given) holds the file it made. Only the last
  // MaxShotsInFlight shots are looked at.
  void Carried(const std::string& OldName, const std::string& NewName);
  // The run is about to make Folders, the outermost first, for a move of
  // the last shot begun: written at once, with what is held.
  void MakingFolders(const std::vector<std::string>& Folders);
  // Called before the run's shots move to a journal of their own (a shot
  // outside this one's folder), so that every shot still under way is
  // seen through and marked in the journal that holds it.
  std::function<void()> BeforeSwitch;
  // Writes what is pending and the end line; the journal is closed.
  void End();
  // The file, once the first shot has opened it.
  const std::string& FileName() const noexcept { return Name; }

private:
  bool WriteInside(const TMove& Photo, const std::vector<TMove>& Companions, bool Copy);
  void WriteOrHold(bool Hold);
  void RememberShot(const std::vector<std::string_view>& OldNames);
  void Open(const std::string& ForFolder);
  void Write(std::string_view Text);
  static bool RelativeToFolder(TJournalShot& Shot, const std::string& Prefix);
  static std::string FolderFor(const TJournalShot& Shot);

  TRunKind Kind;
  rtl::TAppendFile File;
  std::string Name;
  std::string Folder;       // the folder every name of the journal lies below
  std::string FolderPrefix; // Folder with its separator
  // The old names of the last shots, in order, in a ring: Shots of them,
  // the newest at (First + Shots - 1) % MaxShotsInFlight. Their strings
  // keep their room from shot to shot.
  struct TOldName {
    size_t Hash = 0;
    std::string Name;
  };
  std::array<std::vector<TOldName>, MaxShotsInFlight> ShotOld;
  size_t First = 0;
  size_t Shots = 0;
  std::string Pending; // done marks, and lines of copies held, not yet written
  bool Held = false;   // Pending holds lines of copies
  std::string Lines;   // the next write, its room kept between shots
};

} // namespace app
