// SPDX-License-Identifier: MIT
// Linked into a test build of the program: just before the run renames or
// copies onto a name that starts with "lastmoment" and ends with ".XMP",
// "another program" creates that name.
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"
#include "rtl/TestSeams.h"

#include <fstream>
#include <string>
#include <string_view>

namespace {

void TakeTheName(const std::string& NewName) {
  const std::string_view File = rtl::ExtractFileName(NewName);
  if (File.starts_with("lastmoment") && File.ends_with(".XMP"))
    std::ofstream(NewName, std::ios::binary) << "occupant";
}

[[maybe_unused]] const bool Installed = (rtl::seam::BeforeFileOp = TakeTheName, true);

} // namespace
