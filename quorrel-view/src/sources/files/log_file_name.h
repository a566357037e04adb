// The name of a quorrel log file: the program that wrote it and the local
// time at which the program opened it, "<program>_YYYYMMDD_hhmmss.log".
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quorrel_view {

struct log_file_name {
  std::string program;  // the executable's name less its last extension; may be empty
  // year, month, day, hour, minute, second of the opening
  std::array<int, 6> opened{};
};

// Reads a file name (no folder) as quorrel names its logs. The program part
// may hold underscores and may be empty; the year has four digits or more
// and every other field two; ".log" in any case, as Windows compares names.
// False for every other name.
bool read_log_file_name(std::string_view file_name, log_file_name& name);

// The program a file is shown and forwarded as: a quorrel log's program,
// or for any other file its name less its last extension.
std::string program_of_file(std::string_view file_name);

// The file name without its folder: after the last '\' or '/'.
std::string_view file_name_of(std::string_view path);

}  // namespace quorrel_view
