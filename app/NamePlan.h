// SPDX-License-Identifier: MIT
// Which names a run has taken and freed. A real run asks the disk; a dry
// run records its planned renames and copies here, so that each later file
// sees the names earlier ones would have taken or freed.
#pragma once

#include <string>

namespace app {

// Whether an entry of that name exists, or would exist at this point of a dry run.
bool NameTaken(const std::string& Name);

// Whether the entry Name, there before this run, holds the same bytes as
// File: an earlier run copied File there. False when either cannot be read.
bool CopiedBefore(const std::string& File, const std::string& Name);

// A dry run's rename or copy: NewName is taken, and for a rename OldName is free.
void PlanRename(const std::string& OldName, const std::string& NewName);
void PlanCopy(const std::string& OldName, const std::string& NewName);
// A real run's copy to NewName. Only copies are looked up again
// (CopiedBefore), so renames are not recorded: the record would grow with
// every file of a run.
void RecordCreated(const std::string& NewName);

void ClearPlan();

} // namespace app
