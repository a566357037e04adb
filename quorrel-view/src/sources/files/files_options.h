// What the log file source needs from the command line.
#pragma once

#include <string>
#include <vector>

namespace quorrel_view {

struct files_options {
  std::vector<std::string> paths;  // --file: files, or folders of quorrel logs
  std::string follow;              // --follow: a folder, or one file
  bool from_end = false;           // --new: only what is written from now on
  std::string state;               // --state: where following goes on after a restart
};

}  // namespace quorrel_view
