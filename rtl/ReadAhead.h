// SPDX-License-Identifier: MIT
// Read-ahead for mask runs: while the run reads one file after another, the
// system is asked to bring in the headers of the next files of the folder,
// so that a cold disk serves many requests at once. It only ever asks: it
// opens nothing for writing, reports nothing and decides nothing, so a run
// prints and changes exactly what it would without it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

enum class TReadAheadMode : uint8_t {
  Off,
  // Asks for reads once a read had to wait for the disk: a warm run asks
  // for nothing. Until then, where a processor is spare, the files ahead
  // are only opened, by the read-ahead's thread.
  Adaptive,
  Always,
};

// What the run does with the files it reads; the read-ahead chooses how to
// ask for them accordingly.
enum class TRunKind : uint8_t {
  ReadsOnly, // a listing or a dry run
  Renames,   // changes folders
  Copies,    // changes folders, and writes every file again
};

struct TReadAheadSettings {
  TReadAheadMode Mode = TReadAheadMode::Adaptive;
  // Files requested ahead of the one being read.
  uint32_t Files = 128;
  // Where the platform allows, requests are made from a thread of their
  // own; tests turn it off to see each request done when it is made.
  bool OwnThread = true;
  // Set by the program before its run.
  TRunKind Run = TRunKind::ReadsOnly;
};

// Process-wide; the program keeps the defaults, tests change them before a run.
inline TReadAheadSettings ReadAheadSettings;

// Bytes requested from the start of each file ahead: every Exif segment of a
// JPEG file that starts it lies within them.
inline constexpr int64_t ReadAheadBytes = 64 * 1024;

// The window of one folder. Each request opens the file, asks and closes
// it. Where the platform allows, the asking and closing are done by a thread
// of its own; the descriptors waiting for it take at most half of what the
// process's limit leaves beyond a reserve for the run, and when none may
// wait the request is made in place.
class TFolderReadAhead {
public:
  // An empty Dir takes the names as they stand: the paths of a list run,
  // which may name any kind of entry. A folder's names come from its
  // listing, which holds regular files only.
  explicit TFolderReadAhead(std::string ADir) : Dir(std::move(ADir)) {}

  // True while read-ahead is on and the window has room. Once full, the
  // window takes requests again only when half of it has been reached, so
  // that requests go out in batches: each one handed over alone would cost
  // the requesting thread a wake-up per file.
  bool HasRoom() noexcept;
  // Asks for the first ReadAheadBytes of Dir/Name. A file that cannot be
  // opened is skipped; the run meets it and reports it as always.
  void Request(std::string_view Name);
  // A requested file is being read now: it leaves the window.
  void Reached() noexcept {
    if (Pending > 0)
      --Pending;
  }

private:
  // Whether a request may go out now, read-ahead being on or off.
  bool RoomWhen(bool ReadAheadOn) noexcept {
    const uint32_t Size = ReadAheadSettings.Files;
    if (!ReadAheadOn)
      return false;
    if (Pending >= Size)
      Filling = false;
    else if (Pending <= Size / 2)
      Filling = true;
    return Filling;
  }

  std::string Dir;
  uint32_t Pending = 0;
  bool Filling = true;
};

} // namespace rtl
