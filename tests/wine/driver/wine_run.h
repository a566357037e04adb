// Running the Windows test programs under Wine from native tests: a fresh
// folder per test, the debugger harness around the host, standard output
// captured through a file or a pipe.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wine_test {

namespace fs = std::filesystem;

// The text in single quotes for bash, quotes inside it escaped.
std::string shell_quote(const std::string& text);

// The cross build under test: where it put quorrel.dll and the Windows test
// programs, and what the architecture decides.
struct windows_build {
  fs::path bin;
  const char* objdump;   // the binutils that read its files
  int pointer_bits;      // 32 or 64
};
const windows_build& tested_build();
inline fs::path windows_bin() { return tested_build().bin; }
inline bool is_64_bit() { return tested_build().pointer_bits == 64; }

// A fresh temporary folder, removed at the end of the test (kept when the
// environment variable QUORREL_KEEP_SANDBOX is set, for a look after a failure),
// into which the programs of one build are installed and run.
class sandbox {
 public:
  explicit sandbox(fs::path bin = windows_bin());
  ~sandbox();
  sandbox(const sandbox&) = delete;
  sandbox& operator=(const sandbox&) = delete;

  const fs::path& dir() const { return dir_; }
  const fs::path& bin() const { return bin_; }
  fs::path operator/(const fs::path& relative) const { return dir_ / relative; }

  // Copies programs (and quorrel.dll, always) from bin() into `into`,
  // a folder inside the sandbox (created if needed).
  void install(const std::vector<std::string>& programs, const fs::path& into = {}) const;

 private:
  fs::path bin_;
  fs::path dir_;
};

// terminal: a pseudo-terminal (through script(1)), which Wine shows the program
// as a console; the captured bytes are what reached the terminal, Wine's
// console escape sequences and script's own first and last lines included.
enum class output_to { file, pipe, terminal };

struct run_options {
  std::vector<std::string> arguments;
  bool under_debugger = true;          // through debug_harness.exe, recording its strings
  output_to standard_output = output_to::file;
  fs::path program_dir;                // inside the sandbox; default: the sandbox itself
  fs::path working_dir;                // default: program_dir
  int timeout_seconds = 0;             // > 0: the run is killed after so long (a hang)
  unsigned long long address_space_limit = 0;  // > 0: prlimit --as, in bytes
};

struct run_result {
  int exit_code = -1;                        // low 8 bits, as the shell sees it
  std::string standard_output;               // bytes as they reached the file or pipe
  std::vector<std::string> debugger_strings; // one per OUTPUT_DEBUG_STRING event
  bool timed_out = false;                    // killed after options.timeout_seconds
};

// Runs program (an .exe installed in the sandbox) and waits for it.
run_result run(const sandbox& box, const std::string& program, const run_options& options = {});

// The whole contents of a file ("" when it cannot be read).
std::string read_file(const fs::path& path);

// The regular files directly inside dir, sorted by name (none when dir is missing).
std::vector<fs::path> files_in(const fs::path& dir);

// Splits text at "\r\r\n" or "\r\n" (as given) into lines without the ending.
std::vector<std::string> split_lines(const std::string& text, const std::string& ending);

// True when line is "<stamp> LEVEL [name] -- message" with any stamp that
// output/line_shape.h accepts (17 bytes, or wider when a clock field outgrows
// its width).
bool is_line(const std::string& line, const std::string& level, const std::string& name,
             const std::string& message);

}  // namespace wine_test
