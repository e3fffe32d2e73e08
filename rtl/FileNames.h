// SPDX-License-Identifier: MIT
// File-name rules of the platform: separator, drive prefixes, name parts and
// how path components compare.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The directory separator ("/" on POSIX, "\" on Windows).
extern const char PathDelim;

// Directory part: the name up to and including its last separator (or the
// colon of a drive prefix); empty when there is none.
std::string_view ExtractFilePath(std::string_view Name) noexcept;
// What follows the directory part.
std::string_view ExtractFileName(std::string_view Name) noexcept;
// From the last full stop of the file name on, or empty.
std::string_view ExtractFileExt(std::string_view Name) noexcept;

// The part of an absolute name that must match for one name to be shown
// relative to another; for a name that cannot be, a value that never
// matches an absolute directory's prefix.
std::string DrivePrefix(std::string_view Name);
bool SameDrive(std::string_view A, std::string_view B);
// Compares two directory names as the file system does.
bool SameFileName(std::string_view A, std::string_view B);
// A key such that two names of one directory tree name the same entry
// exactly when their keys are equal (names spelt the same way apart from case).
std::string FileNameKey(std::string_view Name);

// The name under which the system creates Name: Windows drops trailing
// blanks and full stops and stores the name as UTF-16, so that bytes which
// are no UTF-8 come back as U+FFFD. POSIX keeps every name as it is.
std::string NameAsCreated(std::string_view Name);

// The characters that end a directory name or a drive prefix: "/" on
// POSIX; "\", "/" and ":" on Windows. A name part holding one would lead
// into another folder.
extern const std::string_view PathSeparators;
bool HoldsPathSeparator(std::string_view Name) noexcept;

// The root an absolute name starts with: "/"; on Windows "C:\" or the
// "\\" of a network name. Empty for a name that depends on a current
// folder ("a.jpg", "C:a.jpg", "\a.jpg").
std::string_view RootOf(std::string_view Name) noexcept;

// Dir with "." and ".." taken out as far as they can be, with the
// platform's separators and one at its end: a folder with no detour.
std::string WithoutDetours(std::string_view Dir);

// Dir joined with Name, with exactly one separator between them.
std::string JoinPath(std::string_view Dir, std::string_view Name);

} // namespace rtl
