// The sections of a full run, in order, and the file checks they share.
#include <windows.h>

#include <cstdio>

#include "section.h"

namespace side_by_side {

// Keeps the table of sections and measures the files that they write. The table is built on the
// first call and handed out by reference, so its entries stay valid for the rest of the run, and
// their order here is the run order. The whole-line check builds on the size look-up, whose -1 for
// a missing file fails it too.
const std::vector<section>& all_sections() {
  static const std::vector<section> sections = {
      {"file", "file lines of one thread: quorrel, one WriteFile, msvcrt, spdlog, fprintf",
       run_file_section},
      {"rejected", "a message that no output admits, beside an empty export and spdlog",
       run_rejected_section},
      {"registry", "look-ups at 10 to 1,000,000 loggers, making a logger, its memory, unload",
       run_registry_section},
      {"threads", "1 to 64 threads writing file lines at once, beside locks around a WriteFile",
       run_threads_section},
      {"viewer", "quorrel-view beside a bare debug-event loop and a bare DBWIN monitor",
       run_viewer_section},
      {"viewer_files", "quorrel-view --file beside a ReadFile loop; --follow's delay and idle CPU",
       run_viewer_files_section},
      {"open", "the one-time cost of the log file's open", run_open_section},
      {"steps", "each system step of a line alone", run_steps_section},
  };
  return sections;
}

long long file_bytes(const std::wstring& directory, const wchar_t* pattern) {
  WIN32_FIND_DATAW found;
  // Reads the size from the directory entry without opening the file; of several matches for a
  // pattern, only the first found counts.
  HANDLE search = FindFirstFileW((directory + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  FindClose(search);
  // Widened before the shift, as shifting a 32-bit DWORD by 32 is undefined; high 1 and low 5 give
  // 4,294,967,301.
  return static_cast<long long>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
}

bool holds_whole_lines(const std::wstring& directory, const wchar_t* name, int bytes_per_line) {
  long long bytes = file_bytes(directory, name);
  // The test above zero is needed because 0 % n is 0, so an empty file would pass; 250 bytes in
  // 100-byte lines leave 50 and fail. bytes_per_line must not be zero.
  if (bytes > 0 && bytes % bytes_per_line == 0) return true;
  std::printf("warning: %ls holds %lld bytes, not lines of %d bytes\n", name, bytes,
              bytes_per_line);
  return false;
}

}  // namespace side_by_side
