// SPDX-License-Identifier: MIT
// Files the read-ahead opened and keeps for the run, so that each file is
// opened once: on a network share every open is a request to the server.
#pragma once

#include "OpenRegular.h"

#include <string>

namespace rtl::posix {

// Hands over the file the read-ahead opened as FileName (the same text it
// was asked for), waiting if its request is under way; false when it holds
// none, and the caller opens the file itself. Files requested before it and
// not taken were passed over by the run and are closed. The run reads a
// file before it renames it, and never reads a name it made, so the file
// held under a name is still the one the name stands for.
bool TakeHeldFile(const std::string& FileName, TOpenedFile& File) noexcept;

} // namespace rtl::posix
