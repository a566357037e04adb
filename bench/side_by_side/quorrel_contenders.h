// quorrel.dll as a contender, loaded at run time together with the empty DLL
// whose one export has the shape of zov_write_log.
#pragma once

#include <windows.h>

#include <string>

#include "line_text.h"
#include "quorrel.h"

namespace side_by_side {

struct quorrel_api {
  decltype(&zov_get_logger) get_logger = nullptr;
  decltype(&zov_set_logger_level) set_logger_level = nullptr;
  decltype(&zov_write_log) write_log = nullptr;
  decltype(&zov_set_log_dir) set_log_dir = nullptr;
  int(ZOV_CALL* empty_write_log)(void*, int, const char*, ...) = nullptr;
};

// Loads quorrel.dll and empty_dll.dll from the program's folder. Returns null,
// or what could not be loaded.
const char* load_libraries(quorrel_api& api);

// Copies the loaded quorrel.dll to `path`, a file name of its own. A copy
// loads as a module of its own, with its own registry and log file, that
// FreeLibrary can unload while quorrel.dll stays.
bool copy_quorrel(const std::wstring& path);
// Loads such a copy and fills get_logger, set_logger_level, write_log and
// set_log_dir; null when it cannot be loaded.
HMODULE load_quorrel_copy(const std::wstring& path, quorrel_api& api);

class quorrel_contenders {
 public:
  explicit quorrel_contenders(const quorrel_api& api);

  // ns per line of the logger "bench" written to the log file alone, from the
  // format with %.3f.
  double file_only(long lines) { return ns_per_line(file_only_, lines); }
  // ... from the format of plain conversions: the same bytes.
  double file_only_plain(long lines);
  // ... to the log file and to standard output.
  double file_and_standard_output(long lines) { return ns_per_line(file_and_stdout_, lines); }
  // ... of the root logger as it starts: debugger channel and log file.
  double default_root(long lines) { return ns_per_line(root_, lines); }
  // ns per zov_write_log that no output of the file-only logger admits.
  double rejected(long calls);
  // ns per call of the empty export, with the same arguments.
  double empty_call(long calls);

 private:
  double ns_per_line(logger* target, long lines);

  quorrel_api api_;
  served_texts served_;
  logger* file_only_;
  logger* file_and_stdout_;
  logger* root_;
};

}  // namespace side_by_side
