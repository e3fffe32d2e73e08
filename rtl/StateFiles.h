// SPDX-License-Identifier: MIT
// Files a program keeps between its runs in its state folder: where that
// folder is, and the few operations a record of runs needs there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rtl {

// The state folder of the program App: $XDG_STATE_HOME/App, else
// $HOME/.local/state/App (an XDG_STATE_HOME that is not absolute is
// ignored); on Windows %LOCALAPPDATA%\App. Empty when the environment
// names no such place.
std::string StateFolder(const std::string& App);

// Creates Dir and the folders missing on the way to it, readable by the
// user alone. False, with the system's words in Reason, when Dir does not
// exist afterwards or is not the user's alone (see FolderOwnership).
bool MakePrivateFolders(const std::string& Dir, std::string& Reason);

// Whether a folder or file is the user's alone, as a program must know
// before it acts on what the file says: else whoever may write there could
// make it move the user's files. On Windows only links and the owner are
// looked at: the folders under %LOCALAPPDATA% inherit the user's own rights.
enum class TOwnership : uint8_t {
  Private,   // owned by the user (the process's effective one) and written by nobody else
  Missing,   // there is no such entry
  Link,      // a symbolic link, junction or other reparse point, not followed
  WrongKind, // not a folder, or not a regular file, as the caller asked
  Foreign,   // another user owns it
  Shared,    // the group or others may write it
  Unknown,   // it cannot be looked at
};

// Whether Dir (not followed when it is a link) is a folder of the user's alone.
TOwnership FolderOwnership(const std::string& Dir);

enum class TReadPart : uint8_t { Head, Tail };
// Reads at most Most bytes of the file Name, its first or its last ones,
// when it is a regular file of the user's alone; looked at through the
// opened file, which is never reached through a link. Anything but Private
// leaves Text empty; Unknown says why in Reason.
TOwnership ReadOwnFile(const std::string& Name, TReadPart Part, int64_t Most, std::string& Text,
                       std::string& Reason);

// A name no other run of the program takes: the UTC time to the
// nanosecond, "20261213T063000.123456789Z", then "-" and the process id.
// Names made later sort after earlier ones.
std::string UniqueTimeName();

// A file opened for appending, created when missing. While it is open no
// other process can open it this way (a lock on POSIX, the share mode on
// Windows). Every Append is one write() call, so whatever a returned call
// wrote survives the process being killed; nothing is flushed to disk.
// A file that exists already is opened only when it is the user's alone,
// never through a link, and a last line a full disk cut short (the bytes
// after the last line end) is cut off first: what is appended must not
// run on from half a line.
class TAppendFile {
public:
  TAppendFile() = default;
  ~TAppendFile() { Close(); }
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  enum class TOpen : uint8_t { Opened, InUse, Failed };
  // Opens Name (closing what was open); Reason says why it failed. A New
  // file must not exist yet; it waits for a process that only looks at it.
  TOpen Open(const std::string& Name, std::string& Reason, bool New = false);
  bool IsOpen() const noexcept { return Handle != -1; }
  // Whether another process holds Name open this way; nothing is changed.
  static bool HeldElsewhere(const std::string& Name);
  // Writes all of Bytes at the end of the file; false with Reason if not.
  bool Append(std::string_view Bytes, std::string& Reason);
  void Close() noexcept;

private:
  intptr_t Handle = -1;
};

// Removes the file Name; false, with the system's words in Reason, when
// it cannot.
bool RemoveFile(const std::string& Name, std::string& Reason);

// What tells an unchanged file from a changed one: its size and its
// modification time (in the platform's own unit).
struct TFileStamp {
  int64_t Size = 0;
  int64_t ModTime = 0;
  bool operator==(const TFileStamp&) const = default;
};
// The stamp of the regular file Name (a link is not followed), or nothing
// when there is none.
std::optional<TFileStamp> StampOf(const std::string& Name);

} // namespace rtl
