// The one line every file contender writes, so that all of them write the same
// bytes: "20261218 18:54:22 INFO [bench] -- request 123456 done in 123.456 ms\r\n",
// 69 bytes whatever the line number.
#pragma once

namespace side_by_side {

constexpr int line_bytes = 69;
constexpr const char* logger_name = "bench";
constexpr const char* second_logger_name = "twice";  // as long: for file and standard output
constexpr const char* level_name = "INFO";
constexpr const char* message_format = "request %d done in %.3f ms";   // printf style
constexpr const char* message_format_fmt = "request {} done in {:.3f} ms";  // fmt style
constexpr const char* header_format = "%04d%02d%02d %02d:%02d:%02d %s [%s] -- ";
// Header and message in one format, for contenders that print the line at once.
constexpr const char* line_format =
    "%04d%02d%02d %02d:%02d:%02d %s [%s] -- request %d done in %.3f ms\r\n";

// Six digits and seven characters for every line number.
inline int request_number(long line) { return 100'000 + static_cast<int>(line % 900'000); }
inline double served_ms(long line) { return 100 + static_cast<double>(line % 1000) * 0.137; }

}  // namespace side_by_side
