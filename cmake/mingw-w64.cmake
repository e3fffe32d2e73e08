# SPDX-License-Identifier: MIT
# Cross build for Windows with Debian's MinGW-w64 compilers:
# SNAPSTAMP_MINGW_ARCH is x86_64 (64-bit, the default) or i686 (32-bit).
# The POSIX-threads variant provides std::thread and std::mutex for the
# tests; everything is linked statically, so snapstamp.exe needs no MinGW DLL.
if(NOT SNAPSTAMP_MINGW_ARCH)
  set(SNAPSTAMP_MINGW_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${SNAPSTAMP_MINGW_ARCH})

set(_triple ${SNAPSTAMP_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs, and their discovery, under Wine (a 64-bit
# prefix runs 32-bit programs as well, with 32-bit Wine installed).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-env.sh")
