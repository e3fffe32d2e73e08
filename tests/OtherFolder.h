// SPDX-License-Identifier: MIT
// A scratch folder on another file system than a given one, for moves
// across file systems (POSIX: a tmpfs at /dev/shm, or the temporary folder).
#pragma once

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace apptest {

namespace fs = std::filesystem;

// A folder on another file system than Parent: /dev/shm (a tmpfs), or from
// there the temporary folder; none when they are one.
class TOtherFolder {
public:
  explicit TOtherFolder(const fs::path& Parent) {
    for (const fs::path& Dir : {fs::path("/dev/shm"), fs::temp_directory_path()}) {
      struct stat Here {};
      struct stat There {};
      if (::stat(Parent.c_str(), &Here) != 0 || ::stat(Dir.c_str(), &There) != 0 ||
          Here.st_dev == There.st_dev || ::access(Dir.c_str(), W_OK) != 0)
        continue;
      FPath = Dir / ("snapstamp-other-" + std::to_string(::getpid()) + "-" + std::to_string(++Count));
      fs::create_directories(FPath);
      return;
    }
  }
  ~TOtherFolder() {
    std::error_code Ec;
    if (!FPath.empty())
      fs::remove_all(FPath, Ec);
  }
  TOtherFolder(const TOtherFolder&) = delete;
  TOtherFolder& operator=(const TOtherFolder&) = delete;
  const fs::path& Path() const noexcept { return FPath; }

private:
  fs::path FPath;
  static inline int Count = 0;
};

} // namespace apptest
