// Reading and replacing the state file of --state on disk.
#pragma once

#include <string>

namespace quorrel_view {

// Reads the whole file at path (UTF-8). False when it cannot; missing says
// whether that is because there is no such file.
bool read_state_file(const std::string& path, std::string& text, bool& missing);

// Replaces the file at path by text as one step: text goes to path + ".new",
// is flushed to the disk, and takes the old file's place, so a kill or a
// power cut leaves the old state or the new one, never a part.
bool replace_state_file(const std::string& path, const std::string& text);

}  // namespace quorrel_view
