# SPDX-License-Identifier: MIT
# Hardening for every target of the project: a stack protector, fortified C
# library calls in optimised builds, and position-independent code; the
# program itself is linked as a position-independent executable with
# read-only relocations (SNAPSTAMP_PIE, app/CMakeLists.txt). The sanitizer
# and fuzz builds leave all this out: they bring their own checks, and
# _FORTIFY_SOURCE gets in their way. The MinGW build leaves it out too: its
# stack protector needs a run-time library the self-contained program does
# not ship.
set(SNAPSTAMP_PIE OFF)
if(SNAPSTAMP_SANITIZE OR WIN32)
  return()
endif()

target_compile_options(snapstamp_options INTERFACE -fPIE -fstack-protector-strong
  $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
set(SNAPSTAMP_PIE ON)
