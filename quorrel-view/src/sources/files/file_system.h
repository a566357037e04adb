// What reading and following log files asks of the file system. The Windows
// part answers (win32/windows_file_system); the unit tests answer with files
// in memory. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorrel_view {

// One file opened for reading, shared so that its writer is never refused.
class readable_file {
 public:
  virtual ~readable_file() = default;
  // Its size now; false when it cannot be read.
  virtual bool size(std::uint64_t& bytes) = 0;
  // Reads up to n bytes at offset into buffer: the count read, 0 at the end,
  // -1 on failure.
  virtual long long read(std::uint64_t offset, char* buffer, std::size_t n) = 0;
  // True while path still names this same file (not one made anew under its
  // name); false also when path names nothing.
  virtual bool still_named(const std::string& path) = 0;
};

struct folder_entry {
  std::string name;        // the file's name, without the folder
  std::uint64_t size = 0;  // as the folder lists it: on Windows it may lag behind writes
};

class file_system {
 public:
  virtual ~file_system() = default;
  // The plain files of a folder (no subfolders); false when it cannot be read.
  virtual bool list(const std::string& folder, std::vector<folder_entry>& files) = 0;
  // Opens a file for reading; null when it cannot.
  virtual std::unique_ptr<readable_file> open(const std::string& path) = 0;
  // True when path names a folder.
  virtual bool is_folder(const std::string& path) = 0;
};

// folder and name joined by a backslash (none added after one already there).
std::string path_in(const std::string& folder, const std::string& name);

}  // namespace quorrel_view
