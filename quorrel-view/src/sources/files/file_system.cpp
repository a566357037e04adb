// Paths of the file system interface.
#include "sources/files/file_system.h"

namespace quorrel_view {

std::string path_in(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

}  // namespace quorrel_view
