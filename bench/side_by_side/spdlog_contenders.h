// spdlog as a contender: its basic file sink, flushed after every line and
// buffered, the same sink shared by many threads, a rejected call, and its
// registry of loggers by name.
#pragma once

#include <memory>
#include <string>

namespace side_by_side {

class spdlog_contenders {
 public:
  // Opens three files in directory; ok() tells whether it could.
  explicit spdlog_contenders(const std::wstring& directory);
  ~spdlog_contenders();
  spdlog_contenders(const spdlog_contenders&) = delete;
  spdlog_contenders& operator=(const spdlog_contenders&) = delete;

  bool ok() const { return loggers_ != nullptr; }
  double flush_every_line(long lines);
  double buffered(long lines);
  // ns per call below the logger's level.
  double rejected(long calls);
  // Writes out what the buffered logger still holds.
  void flush();

  // spdlog's registry of named loggers: registers a logger without sinks under
  // a new name (false when spdlog refuses it), and ns per spdlog::get of a name.
  static bool register_named(const std::string& name);
  static double lookup(const std::string& name, long lookups);
  // Drops every logger from spdlog's registry.
  static void drop_all();

 private:
  struct loggers;
  std::unique_ptr<loggers> loggers_;
};

}  // namespace side_by_side
