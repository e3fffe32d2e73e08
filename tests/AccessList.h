// SPDX-License-Identifier: MIT
// An access list in the form the kernel keeps in "system.posix_acl_access",
// built here so that the tests need no tool to set one.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace fixture {

// The list of a file with permission bits Mode that grants user Uid the
// permissions UserPerm (0-7) as well; its mask allows what user and group get.
inline std::string AccessList(mode_t Mode, uint32_t Uid, uint16_t UserPerm) {
  constexpr uint32_t Version = 2;
  constexpr uint32_t NoId = 0xFFFFFFFF;
  std::string List;
  const auto Put = [&List](uint32_t Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I)
      List.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
  };
  const auto Entry = [&Put](uint16_t Tag, uint32_t Perm, uint32_t Id) {
    Put(Tag, 2);
    Put(Perm, 2);
    Put(Id, 4);
  };
  const uint32_t Group = (static_cast<uint32_t>(Mode) >> 3) & 7;
  Put(Version, 4);
  Entry(0x01, (static_cast<uint32_t>(Mode) >> 6) & 7, NoId); // the owner
  Entry(0x02, UserPerm, Uid);                                // the other user
  Entry(0x04, Group, NoId);                                  // the owning group
  Entry(0x10, Group | UserPerm, NoId);                       // the mask
  Entry(0x20, static_cast<uint32_t>(Mode) & 7, NoId);        // everyone else
  return List;
}

} // namespace fixture
