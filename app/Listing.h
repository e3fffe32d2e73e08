// SPDX-License-Identifier: MIT
// The "/i" listing of a file's tags.
#pragma once

#include "rtl/StringList.h"

#include <string>

namespace app {

// "Information for: NAME", one line per tag, an empty line; counts the file.
void ListFile(const std::string& FileName, const rtl::TStringList& List);

} // namespace app
