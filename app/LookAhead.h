// SPDX-License-Identifier: MIT
// Keeps the read-ahead window filled with the files a run will read next.
#pragma once

#include "Settings.h"
#include "rtl/ReadAhead.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The files that come after the one being processed: those of one folder's
// listing, or of a list run's names. Wanted(I) gives the name of item I
// when it is a file the run will read.
template <typename TWanted> class TLookAhead {
public:
  TLookAhead(std::string Dir, size_t ACount, TWanted AWanted)
      : Ahead(std::move(Dir)), Count(ACount), Wanted(std::move(AWanted)) {}

  // Called before item Index, a wanted file, is processed.
  void Before(size_t Index) {
    if (Index < Next)
      Ahead.Reached();
    Next = std::max(Next, Index + 1);
    for (; Next < Count && Ahead.HasRoom(); ++Next)
      if (const std::optional<std::string_view> Name = Wanted(Next))
        Ahead.Request(*Name);
  }

private:
  rtl::TFolderReadAhead Ahead;
  size_t Count;
  TWanted Wanted;
  size_t Next = 0; // the first item not yet looked at
};

// Tells the read-ahead what kind of run this is; how it reads ahead for
// that kind is its own affair.
inline void TellReadAheadWhatTheRunDoes() {
  rtl::ReadAheadSettings.Run = Settings.InfoMode || Settings.DryRun ? rtl::TRunKind::ReadsOnly
                               : Settings.CopyMode                  ? rtl::TRunKind::Copies
                                                                    : rtl::TRunKind::Renames;
}

} // namespace app
