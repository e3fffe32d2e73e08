// SPDX-License-Identifier: MIT
// File-system operations of the platform.
#pragma once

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
};

// A seam for tests: when set, called with the new name just before
// RenameFile or CopyFile acts, so that a test build of the program can make
// that name appear at the last moment. The program never sets it.
inline void (*BeforeFileOp)(const std::string& NewName) = nullptr;

// Renames OldName to NewName; never replaces an existing entry.
TFileOpResult RenameFile(const std::string& OldName, const std::string& NewName);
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

// Test seams: make the calls above take the path of a file system that
// lacks a feature. Never set by the program itself.
namespace seam {
// The file system refuses unnamed temporary files (O_TMPFILE).
inline bool NoUnnamedTempFile = false;
// Called with the hidden temporary name once the copy has created it.
inline void (*AfterTempNamed)(const std::string& TempName) = nullptr;
} // namespace seam

// One entry of a directory listing; Name points into the listing.
struct TSearchRec {
  std::string_view Name;
  uint32_t Attr = 0; // faDirectory for a subdirectory, faArchive for a file
};
inline constexpr uint32_t faDirectory = 0x10;
inline constexpr uint32_t faArchive = 0x20;

// The entries of one folder. A mask run holds a whole folder's listing while
// it works through it, so the names share one block: a folder of 50,000
// photos costs about 20 bytes a name rather than 60 in separate strings.
class TDirListing {
public:
  size_t Count() const noexcept { return Starts.size(); }
  TSearchRec operator[](size_t Index) const noexcept;
  // False, and nothing added, for a name longer than 65,535 bytes or one
  // that would take the block past 4 GiB.
  bool Add(std::string_view Name, uint32_t Attr);
  // By name with A-Z folded to lower case, ties broken byte by byte.
  void Sort();
  void Clear() noexcept;

private:
  std::string_view NameAt(uint32_t Start) const noexcept;

  std::string Block;            // per entry: attribute byte, 2-byte length, name
  std::vector<uint32_t> Starts; // where each entry begins in Block, in order
};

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
