// The spdlog rows. Lines match the other contenders byte for byte: the same
// header layout, upper-case level names, CR LF.
#define SPDLOG_WCHAR_FILENAMES
// Times spdlog writing lines, rejecting them and finding loggers by name. The constructor makes
// both file loggers or neither, and the timing methods dereference them unchecked, so ok() must
// hold first. The registry methods are static and act on spdlog's process-wide registry, which the
// file loggers never join. Both macros must stand before the spdlog headers that read them; the
// names follow the order of spdlog's levels.
#define SPDLOG_LEVEL_NAMES {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL", "OFF"}
#include "spdlog_contenders.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "../bench_clock.h"
#include "line_text.h"
#include "measure.h"

namespace side_by_side {
namespace {

using spdlog_logger = std::shared_ptr<spdlog::logger>;

// Written and read back on every rejected call, so the compiler cannot work out the arguments
// ahead of the loop.
volatile long line_slot;
volatile bool found_sink;

spdlog_logger make_logger(const std::wstring& path, bool flush_every_line) {
  // The true truncates the file, so lines of an earlier run do not count towards this one.
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
  auto made = std::make_shared<spdlog::logger>(logger_name, std::move(sink));
  made->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "%Y%m%d %H:%M:%S %l [%n] -- %v", spdlog::pattern_time_type::local, "\r\n"));
  made->set_level(spdlog::level::info);
  // trace is the lowest level, so every written line flushes; off lies above them all, so no line
  // does.
  made->flush_on(flush_every_line ? spdlog::level::trace : spdlog::level::off);
  return made;
}

double ns_per_line(spdlog::logger& target, long lines) {
  return bench::time_ns([&] {
           for (long i = 0; i < lines; ++i)
             target.info(message_format_fmt, request_number(i), served_ms(i), host);
         }) /
         static_cast<double>(lines);
}

}  // namespace

struct spdlog_contenders::loggers {
  spdlog_logger flushed, buffered;
};

spdlog_contenders::spdlog_contenders(const std::wstring& directory) {
  // If the second file fails to open, the first logger is released too and loggers_ stays null.
  try {
    loggers_.reset(new loggers{make_logger(directory + L"\\spdlog_flush.log", true),
                               make_logger(directory + L"\\spdlog_buffered.log", false)});
  } catch (const spdlog::spdlog_ex&) {
    loggers_.reset();
  }
}

// Defaulted here, where loggers is a complete type, as unique_ptr needs to delete it.
spdlog_contenders::~spdlog_contenders() = default;

double spdlog_contenders::flush_every_line(long lines) {
  return ns_per_line(*loggers_->flushed, lines);
}

double spdlog_contenders::buffered(long lines) { return ns_per_line(*loggers_->buffered, lines); }

void spdlog_contenders::flush() { loggers_->buffered->flush(); }

double spdlog_contenders::rejected(long calls) {
  // This logger's level is info, so debug returns before formatting, but the arguments are still
  // evaluated and timed.
  spdlog::logger& target = *loggers_->buffered;
  return bench::time_ns([&] {
           for (long i = 0; i < calls; ++i) {
             line_slot = i;
             target.debug(message_format_fmt, request_number(line_slot), served_ms(line_slot),
                          host);
           }
         }) /
         static_cast<double>(calls);
}

bool spdlog_contenders::register_named(const std::string& name) {
  try {
    // spdlog throws when the name is already registered, which becomes false here.
    spdlog::register_logger(std::make_shared<spdlog::logger>(name));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

double spdlog_contenders::lookup(const std::string& name, long lookups) {
  return bench::time_ns([&] {
           // spdlog::get returns a shared_ptr, so the figure includes taking and releasing a
           // reference.
           for (long i = 0; i < lookups; ++i) found_sink = spdlog::get(name) != nullptr;
         }) /
         static_cast<double>(lookups);
}

// The two file loggers survive this, since loggers_ owns them.
void spdlog_contenders::drop_all() { spdlog::drop_all(); }

}  // namespace side_by_side
