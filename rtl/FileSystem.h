// SPDX-License-Identifier: MIT
// File-system operations of the platform.
#pragma once

#include "DirListing.h"

#include <cstdint>
#include <memory>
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
  // For a copy that was Done but lacks what the target's file system
  // refused to keep (its access list, extended attributes, owner): the
  // words for it, such as "the copy lacks its access list: Operation not
  // supported". Empty otherwise.
  std::string Warning{};
};

// Renames OldName to NewName; never replaces an existing entry.
// Where the file system can neither refuse a taken name (renameat2
// RENAME_NOREPLACE) nor link (exFAT and FAT through FUSE), the name is
// checked just before a plain rename: a name taken between the two calls
// would be replaced. Copies take the same way to their name there.
TFileOpResult RenameFile(const std::string& OldName, const std::string& NewName);
// The folders where a rename or copy of this process had to take that way
// since the last call, each told once per process; empty on Windows, where
// a rename never replaces.
std::vector<std::string> TakeUnguardedFolders();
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
// What "cp -p" keeps is kept where the target allows: owner and group (as
// root), extended attributes and the access list; what it refuses is told
// in TFileOpResult::Warning, and a copy that lost its access list gets no
// more access than the original's owner had. CopyFile is StageCopy,
// FlushStaged and PublishStaged in a row.
TFileOpResult CopyFile(const std::string& OldName, const std::string& NewName);

// A copy written completely into a file with no name (or a hidden, locked
// one) in the target folder, not yet flushed nor named. Destroying it
// discards what was not named. It holds open files: a batch of staged
// copies should stay small (tens of files).
class TStagedCopy {
public:
  virtual ~TStagedCopy() = default;
  TStagedCopy(const TStagedCopy&) = delete;
  TStagedCopy& operator=(const TStagedCopy&) = delete;

protected:
  TStagedCopy() = default;
};
// The first step of CopyFile: on Done, Staged holds the copy, and the
// result its Warning. Interrupted as CopyFile; nothing is left but Done.
TFileOpResult StageCopy(const std::string& OldName, const std::string& NewName,
                        std::unique_ptr<TStagedCopy>& Staged);
// Makes the bytes and attributes of every staged copy durable, with as few
// flushes as the file systems allow (one syncfs for the copies of one file
// system where syncfs is known to flush everything: ext2/3/4, XFS, Btrfs,
// F2FS, tmpfs; an fsync each elsewhere, FUSE included; FlushFileBuffers on
// Windows). One result per copy, in order.
std::vector<TFileOpResult> FlushStaged(const std::vector<TStagedCopy*>& Copies);
// Gives a staged copy NewName (flushing it first if FlushStaged has not);
// never replaces (TargetExists), and may then be called again with another
// name. Done carries the Warning of StageCopy.
TFileOpResult PublishStaged(TStagedCopy& Copy, const std::string& NewName);
// The size of a staged copy, for batching.
uint64_t StagedBytes(const TStagedCopy& Copy) noexcept;

// How many files a run may hold open for work it batches (copies written
// and not yet named): a quarter of what the process may still open beyond a
// reserve, at most 512; 0 when it may hold none.
uint32_t FilesToHold() noexcept;

// Removes the copies still being written (IsTempCopyName) that interrupted
// runs left in Dir: those that no running process holds (a lock on POSIX,
// an open file on Windows). Returns how many it removed.
uint32_t RemoveStaleTempCopies(const std::string& Dir);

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
