// SPDX-License-Identifier: MIT
// Linked into copies of the program that run with read-ahead forced on
// (with a small window, so that it moves on every few files) or off: their
// output and what they change must be the program's own, byte for byte.
#include "rtl/ReadAhead.h"

namespace {

const bool Applied = [] {
  rtl::ReadAheadSettings = {rtl::TReadAheadMode::SNAPSTAMP_READ_AHEAD_MODE, SNAPSTAMP_READ_AHEAD_FILES};
  return true;
}();

} // namespace
