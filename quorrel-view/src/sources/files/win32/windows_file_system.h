// The file system of the log file source on Windows. Files are opened for
// reading with every sharing mode (read, write, delete): the library holds
// its log with write access and read sharing only, so a reader that does not
// share writing would be refused, and one that does not share deletion
// would stop others from removing or renaming an old log.
#pragma once

#include "sources/files/file_system.h"

namespace quorrel_view {

class windows_file_system final : public file_system {
 public:
  bool list(const std::string& folder, std::vector<folder_entry>& files) override;
  std::unique_ptr<readable_file> open(const std::string& path) override;
  bool is_folder(const std::string& path) override;
};

}  // namespace quorrel_view
