// SPDX-License-Identifier: MIT
// File-system operations of the platform.
#pragma once

#include "DirListing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The current directory: absolute, no trailing separator except for a root.
// Raises Exception when the system cannot tell it.
std::string GetCurrentDir();

// Makes Dir the current directory. False, with the system's words in
// Reason, when it cannot.
bool SetCurrentDir(const std::string& Dir, std::string& Reason);

// The absolute name the system gives Name ("C:a.jpg" and "\\a.jpg" on
// Windows included), without looking at the disk or following links.
std::string FullName(const std::string& Name);

// True only for an existing regular file (a link to one counts).
bool FileExists(const std::string& Name);
// True when any entry of that name exists, a dangling link included.
bool EntryExists(const std::string& Name);

enum class TFileOpStatus {
  Done,
  TargetExists, // the target appeared meanwhile; nothing was changed
  Failed,       // nothing was changed; Reason says why
  Interrupted,  // a signal stopped the copy; nothing was changed
};

struct TFileOpResult {
  TFileOpStatus Status = TFileOpStatus::Done;
  std::string Reason;
  // The system's code for a refusal (errno, or GetLastError() on Windows),
  // so that the layer can tell one kind from another; 0 otherwise.
  uint32_t Code = 0;
};

// Renames OldName to NewName; never replaces an existing entry.
TFileOpResult RenameFile(const std::string& OldName, const std::string& NewName);
// Called as a copy goes on, after each MiB, with the bytes of the file
// copied so far and the size being copied, so that a run can show its
// progress. Set by the program when it shows progress.
inline void (*CopyProgress)(uint64_t Copied, uint64_t Size) = nullptr;

// Renames OldName to NewName, which may lie in another folder; across file
// systems, copies it as CopyFile does (complete and on disk before it has
// its name) and only then removes the original, so that an interruption
// leaves the original, or both, never neither. Never replaces an entry.
TFileOpResult MoveFile(const std::string& OldName, const std::string& NewName);
// Makes Dir and the folders above it that are missing, with the
// permissions the process's umask leaves. False, with the system's words
// in Reason, when it cannot.
bool MakeFolders(const std::string& Dir, std::string& Reason);
// Whether A and B name the same existing entry (a folder reached by two
// names included). False when either does not exist.
bool SameEntry(const std::string& A, const std::string& B);
// The user's home folder ($HOME; %USERPROFILE% on Windows), or empty.
std::string HomeFolder();

// Copies OldName to a new file NewName, keeping its permission bits,
// modification time and holes. The copy is written under no name or a
// hidden one only this run knows, flushed to disk, and only then given
// NewName by a call that never replaces an existing entry: NewName never
// shows a partial copy, not even after the process is killed. Once
// InterruptSignal() is set, a copy past its first MiB stops and leaves
// nothing (Interrupted); a smaller one completes.
TFileOpResult CopyFile(const std::string& OldName, const std::string& NewName);

// What a rename or copy to NewName would meet, foreseen without changing
// anything: Failed, with the words the operation would report, when the
// name is longer than the file system allows or its folder cannot be
// written; Done otherwise. Whether the name is free is not looked at.
TFileOpResult ForeseeNewName(const std::string& NewName);

// Where the file system has no unnamed files, a copy is written under
// TempCopyPrefix, 16 random hexadecimal digits and TempCopySuffix in the
// target's folder until it is complete.
inline constexpr std::string_view TempCopyPrefix = ".snapstamp-";
inline constexpr std::string_view TempCopySuffix = ".tmp";
// Whether Name has the form of such a copy (of this run or another).
bool IsTempCopyName(std::string_view Name) noexcept;

// Lists Dir completely before returning: its subdirectories (real ones, not
// links) and its regular files (links to regular files included), without
// "." and "..", sorted by name with A-Z folded to lower case, ties broken
// byte by byte. Everything else (links to directories, dangling links,
// FIFOs, sockets, devices, and copies still being written by any run:
// IsTempCopyName) is left out. False when Dir cannot be listed;
// Reason, when given, then holds the system's words for why.
bool ListDirectory(const std::string& Dir, TDirListing& Entries, std::string* Reason = nullptr);

// Settings every run needs before it touches a file: a closed output or a
// file-size limit makes a write fail instead of killing the process, and
// an interrupting signal (SIGINT, SIGTERM, SIGHUP; Ctrl+C, Ctrl+Break or a
// closed console on Windows) is only recorded, for the run to end cleanly.
void InitProcess();

// The number of the first interrupting signal received, or 0.
int InterruptSignal() noexcept;
// The system's name for an interrupting signal.
std::string SignalText(int Signal);

} // namespace rtl
