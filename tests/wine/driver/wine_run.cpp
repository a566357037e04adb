// Running Windows test programs under Wine; see wine_run.h.
#include "wine_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

#include "output/line_shape.h"

namespace wine_test {

// Each single quote in the text closes the quoting, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'. The result can be quoted again, which run() relies on when it nests commands.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

// A missing or empty file gives an empty list, because read_file then returns "".
std::vector<std::string> read_debugger_records(const fs::path& path) {
  std::string bytes = read_file(path);
  std::vector<std::string> strings;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::uint32_t length = 0;
    // Goes from the highest byte down, so 05 00 00 00 gives 5. The cast keeps a byte of 0x80 or
    // more from being sign-extended over the bits already gathered.
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(bytes[at + i]);
    at += 4;
    // substr stops at the end of the data, so a record cut short keeps the bytes it has; at then
    // lies past the end and the loop stops.
    strings.push_back(bytes.substr(at, length));
    at += length;
  }
  return strings;
}

}  // namespace

const windows_build& tested_build() {
  static const windows_build build = {QUORREL_WINDOWS_BIN, QUORREL_WINDOWS_OBJDUMP,
                                      QUORREL_WINDOWS_POINTER_BITS};
  return build;
}

sandbox::sandbox(fs::path bin) : bin_(std::move(bin)) {
  fs::path root = fs::path(QUORREL_SANDBOX_ROOT);
  // mkdtemp creates only the last folder of its path, so the root must exist first.
  fs::create_directories(root);
  std::string pattern = (root / "run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's in place, so pattern now holds the real name.
  dir_ = pattern;
}

sandbox::~sandbox() {
  if (std::getenv("QUORREL_KEEP_SANDBOX") == nullptr) {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

void sandbox::install(const std::vector<std::string>& programs, const fs::path& into) const {
  fs::path target = dir_ / into;
  fs::create_directories(target);
  std::vector<std::string> all = programs;
  all.push_back("quorrel.dll");
  for (const auto& name : all)
    fs::copy_file(bin_ / name, target / name, fs::copy_options::overwrite_existing);
}

run_result run(const sandbox& box, const std::string& program, const run_options& options) {
  fs::path program_dir = box.dir() / options.program_dir;
  fs::path working_dir = options.working_dir.empty() ? program_dir : box.dir() / options.working_dir;
  fs::path events = box.dir() / "debugger-events.bin";
  fs::path captured = box.dir() / "standard-output.bin";
  // A second run in the same sandbox must not read the first one's output if it writes none
  // itself. wine-stderr.txt, by contrast, is appended to and gathers the reports of every run.
  fs::remove(events);
  fs::remove(captured);

  // The steps are joined by &&, so the program does not start when the environment script or cd
  // fails.
  std::string command = "export WINEPREFIX=" + shell_quote(QUORREL_WINEPREFIX) + " && source " +
                        shell_quote(QUORREL_SOURCE_DIR "/tools/wine-env.sh") + " && cd " +
                        shell_quote(working_dir.string()) + " && ";
  // timeout(1) ends the program (and with the harness its debuggee) when it
  // hangs, and answers 124 for it.
  if (options.timeout_seconds > 0)
    command += "timeout --kill-after=10 " + std::to_string(options.timeout_seconds) + " ";
  // Kept apart from command because script(1) takes it as a single quoted argument, while the
  // other modes append it as it stands.
  std::string program_command;
  if (options.address_space_limit > 0)
    program_command = "prlimit --as=" + std::to_string(options.address_space_limit) + " ";
  program_command += "wine ";
  if (options.under_debugger) {
    fs::copy_file(box.bin() / "debug_harness.exe", box.dir() / "debug_harness.exe",
                  fs::copy_options::skip_existing);
    program_command += shell_quote((box.dir() / "debug_harness.exe").string()) + " " +
                       shell_quote(events.string()) + " ";
  }
  program_command += shell_quote((program_dir / program).string());
  for (const auto& argument : options.arguments) program_command += " " + shell_quote(argument);
  // script(1) gives the program a terminal for all three standard streams and
  // answers with its exit code.
  if (options.standard_output == output_to::terminal)
    command += "script --quiet --return --flush --command " + shell_quote(program_command) + " " +
               shell_quote(captured.string());
  else
    command += program_command;
  // Wine's helper processes outlive the program; none may hold the test's own
  // output open, or the test runner waits for them. So the redirections belong
  // to the wine command itself, also when a pipe follows it.
  command += " < /dev/null 2>> " + shell_quote((box.dir() / "wine-stderr.txt").string());
  switch (options.standard_output) {
    case output_to::file:
      command += " > " + shell_quote(captured.string());
      break;
    case output_to::pipe:
      // A pipeline normally answers with the status of its last command, here cat; PIPESTATUS[0]
      // is that of the program's side.
      command += " | cat > " + shell_quote(captured.string()) + "; exit ${PIPESTATUS[0]}";
      break;
    case output_to::terminal:
      // script writes the captured file itself, so its own copy on standard output is dropped.
      command += " > /dev/null";
      break;
  }

  run_result result;
  // std::system uses sh, but source and PIPESTATUS need bash.
  std::string shell = "bash -c " + shell_quote(command);
  int status = std::system(shell.c_str());
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // 137 is 128 + 9: the program outlived the first signal and was killed ten seconds later.
  // Without a time limit both codes count as the program's own.
  result.timed_out = options.timeout_seconds > 0 && (result.exit_code == 124 || result.exit_code == 137);
  result.standard_output = read_file(captured);
  result.debugger_strings = read_debugger_records(events);
  return result;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an end iterator instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(dir, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// A last piece without an ending still counts as a line, but an ending at the very end adds no
// empty one: "a\r\n\r\nb" gives "a", "" and "b". The ending must not be empty, or at would never
// advance.
std::vector<std::string> split_lines(const std::string& text, const std::string& ending) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find(ending, at)) != std::string::npos; at = end + ending.size())
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

bool is_line(const std::string& line, const std::string& level, const std::string& name,
             const std::string& message) {
  namespace shape = quorrel::line_shape;
  std::size_t stamp = shape::stamp_length(line);
  std::string rest = std::string(shape::after_stamp) + level + std::string(shape::name_opening) +
                     name + std::string(shape::name_end) + message;
  // Compares everything after the stamp, so extra text at the end of the line fails too; a stamp
  // length of 0 means the line has no accepted stamp.
  return stamp != 0 && line.compare(stamp, std::string::npos, rest) == 0;
}

}  // namespace wine_test
