// This program started again as the writer of the viewer rows: it writes
// lines to the debugger channel as fast as it can and leaves its ns per line
// in a file, for the program that started it.
#pragma once

#include <string>

namespace side_by_side {

// The command-line switch of that mode: side_by_side.exe --flood LINES FILE.
constexpr const char* flood_switch = "--flood";

// Writes `lines` of the one line to the debugger channel alone through
// quorrel.dll and then "ns per line" to figure_file. 0 on success.
int run_flood_host(long lines, const std::wstring& figure_file);

// The figure that a flood host left; a negative value when there is none.
double read_flood_figure(const std::wstring& figure_file);

}  // namespace side_by_side
