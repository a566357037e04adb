// The one line that every contender writes, so that all of them write the same
// bytes: "20261218 18:54:22 INFO [bench] -- request 123456 served in 123.456 ms
// from 10.0.0.17\r\n", 86 bytes whatever the line number. quorrel writes it
// from two formats: with %.3f, which msvcrt formats, and with plain
// conversions only, the served time passed as text, which quorrel composes.
#pragma once

#include <cstdio>

namespace side_by_side {

constexpr int line_bytes = 86;
constexpr int message_bytes = 50;
constexpr int header_bytes = 34;
constexpr const char* logger_name = "bench";
constexpr const char* second_logger_name = "twice";  // as long: for file and standard output
constexpr const char* level_name = "INFO";
constexpr const char* host = "10.0.0.17";
constexpr const char* message_format = "request %d served in %.3f ms from %s";  // printf style
constexpr const char* plain_message_format = "request %d served in %s ms from %s";
constexpr const char* message_format_fmt = "request {} served in {:.3f} ms from {}";  // fmt style
constexpr const char* header_format = "%04d%02d%02d %02d:%02d:%02d %s [%s] -- ";
// Header and message in one format, for contenders that print the line at once.
constexpr const char* line_format =
    "%04d%02d%02d %02d:%02d:%02d %s [%s] -- request %d served in %.3f ms from %s\r\n";

// Six digits and seven characters for every line number.
inline int request_number(long line) { return 100'000 + static_cast<int>(line % 900'000); }
inline double served_ms(long line) { return 100 + static_cast<double>(line % 1000) * 0.137; }

// served_ms(line) as %.3f prints it, made once: the text that the plain
// format's %s takes.
class served_texts {
 public:
  served_texts() {
    for (int i = 0; i < 1000; ++i) std::snprintf(texts_[i], sizeof texts_[i], "%.3f", served_ms(i));
  }
  const char* operator()(long line) const { return texts_[line % 1000]; }

 private:
  char texts_[1000][8];
};

}  // namespace side_by_side
