// SPDX-License-Identifier: MIT
// Where the journals lie and which of them belongs to which folder. A
// journal's file name is the time of its run, the run's process id and a
// hash of its folder: names sort by time, and the journals of one folder
// are found without opening the others.
#pragma once

#include "JournalText.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

// The state folder keeps this many journals that can no longer be undone
// (undone runs, undos' own journals); older ones of them go. A journal of
// a run that can still be undone, or not closed yet, is never removed: a
// run is undone only while its journal is there, and each undo adds a
// journal of its own.
inline constexpr size_t JournalsKept = 50;

// The folder the journals are kept in, or empty when the environment names
// none.
std::string JournalFolder();

// The name of a new journal of a run in Folder.
std::string NewJournalName(const std::string& Folder);

// The journals of Folder, newest first, with their folder part.
std::vector<std::string> JournalsOf(const std::string& Folder);
// Every journal of the state folder, newest first, with its folder part.
std::vector<std::string> AllJournals();

// How a journal's file name ends.
inline constexpr std::string_view JournalExtension = ".journal";

// A journal read whole (its size capped): nothing, with Why, when it
// cannot be read, is not the user's alone (a link, another's, writable by
// others) or is no journal of its own folder.
std::optional<TJournalRecord> ReadJournal(const std::string& Name, std::string& Why);

// Whether the journal's last line closes it: "end" or "undone".
bool JournalClosed(const std::string& Name);

// The journal "--undo=FILE" names: a file, or a journal of the state folder.
std::string NamedJournal(const std::string& File);

// Why a run in StartDir must not begin, as the error line to show, or
// empty: the state folder, or a journal recovery or "--undo" would act on
// (UndoFile's, else every one of StartDir), is not the user's alone, or a
// journal of an interrupted run is refused. Anyone who could write one
// could make the run move or remove the user's files. A state folder not
// made yet passes: it is made the user's alone.
std::string JournalsRefusal(const std::string& StartDir, const std::string& UndoFile);

// Removes the oldest journals that can no longer be undone beyond
// JournalsKept.
void PruneJournals(const std::string& Store);

} // namespace app
