// Fuzzes the path of the log file: the executable path read at load, the
// directories given to zov_set_log_dir, the clock and how the directory and the
// file creation fare. The path asked for must be the one the contract fixes:
// the directory (the last accepted one less one trailing backslash, or "log"
// beside the executable), a backslash, the executable's name less its last
// extension, and the time of the open.
//
// Input: a byte of outcomes (bit 0: the path read fails; bits 1-2: the directory
// is created, exists already or fails; bit 3: the file creation fails; bit 4:
// the host logs from inside the first line's debugger outputs, so that its
// nested line is the one that opens the file), a byte
// choosing the clock (odd: six 16-bit values follow), the executable path as
// 16-bit units up to a NUL unit, then directories in the same form, of which a
// lone unit 0xFFFF stands for a null pointer.
#include <cstdint>
#include <string>
#include <vector>

#include "expected_line.h"
#include "fuzz_support.h"
#include "quorrel.h"

namespace {

using namespace quorrel::fuzz;

constexpr char16_t backslash = u'\\';
const std::u16string cannot_create = u"quorrel : Can't create new file!\n";

std::u16string take_units(byte_reader& in) {
  std::u16string out;
  while (!in.empty()) {
    char16_t unit = in.u16();
    if (unit == 0) break;
    out += unit;
  }
  return out;
}

struct directory_call {
  bool null;
  std::u16string units;
};

// What zov_set_log_dir should make of a directory: accepted, and the stored form.
bool accepts(const directory_call& d, std::u16string& stored) {
  if (d.null || d.units.empty() || d.units == u"\\") return false;
  stored = d.units;
  if (stored.back() == backslash) stored.pop_back();
  return true;
}

// The directory to create and the file to open, or false when the executable
// path fails the open before anything is created.
bool expected_open(const std::u16string& path, bool path_read_fails, const std::u16string& log_dir,
                   std::u16string& directory, std::u16string& base_name) {
  // A path that fills the 260-unit buffer was cut short and names no file.
  if (path_read_fails || path.empty() ||
      path.size() >= quorrel::platform::executable_path_capacity)
    return false;
  auto slash = path.rfind(backslash);
  if (slash == std::u16string::npos || slash + 1 == path.size()) return false;
  std::u16string file_name = path.substr(slash + 1);
  base_name = file_name.substr(0, file_name.rfind(u'.'));
  directory = log_dir.empty() ? path.substr(0, slash + 1) + u"log" : log_dir;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  byte_reader in(data, size);
  std::uint8_t outcomes = in.byte();
  bool clock_from_input = in.byte() & 1;
  quorrel::platform::local_time clock{2024, 3, 5, 7, 8, 9};
  if (clock_from_input) clock = {in.u16(), in.u16(), in.u16(), in.u16(), in.u16(), in.u16()};
  std::u16string executable = take_units(in);
  std::vector<directory_call> directories;
  while (!in.empty()) {
    std::u16string units = take_units(in);
    directories.push_back({units == u"\xffff", units});
  }

  bool path_read_fails = outcomes & 1;
  int directory_outcome = (outcomes >> 1) & 3;
  bool file_fails = outcomes & 8;
  simulated_load load([&](tp::state_t& s) {
    s.executable_path = executable;
    s.clock = clock;
    if (path_read_fails) tp::fail_call(tp::service::read_executable_path, 1);
    if (directory_outcome == 2) tp::fail_call(tp::service::create_directory, 1);
    if (file_fails) tp::fail_call(tp::service::create_log_file, 1);
  });
  auto& s = tp::state();

  std::u16string log_dir;
  for (const auto& d : directories) {
    std::u16string stored;
    bool accepted = accepts(d, stored);
    int result = zov_set_log_dir(d.null ? nullptr : reinterpret_cast<const zov_char16*>(d.units.c_str()));
    require(result == (accepted ? 1 : 0), "zov_set_log_dir gave the wrong result");
    if (accepted) log_dir = stored;
  }
  std::u16string directory, base_name;
  bool reaches_directory = expected_open(executable, path_read_fails, log_dir, directory, base_name);
  if (reaches_directory && directory_outcome == 1) s.existing_entries.insert(directory);

  logger* root = zov_get_logger(nullptr);
  bool host_logs_inside = outcomes & 16;
  std::vector<int> inner_results;
  if (host_logs_inside)
    s.on_debugger_output = [&] { inner_results.push_back(zov_write_log(root, ZOV_INFO, "inner")); };
  require(zov_write_log(root, ZOV_INFO, "m") == 1, "a line was not composed");
  s.on_debugger_output = nullptr;
  std::string header = expected_header(clock, ZOV_INFO, "*");
  std::string line = header + "m\r\n";
  std::string inner = host_logs_inside ? header + "inner\r\n" : "";
  // The host's handler runs before the debugger takes the string.
  std::vector<std::string> debugger_lines;
  if (host_logs_inside) debugger_lines.push_back(inner);
  debugger_lines.push_back(line);
  require(s.debugger_lines == debugger_lines, "the debugger lines are wrong");

  require(s.directory_requests ==
              (reaches_directory ? std::vector<std::u16string>{directory} : std::vector<std::u16string>{}),
          "another directory was asked for");
  bool opens = reaches_directory && directory_outcome != 2 && !file_fails;
  std::u16string file_path = directory + backslash + base_name + expected_suffix(clock);
  // The nested line's own outputs, and the diagnostic of an open it caused,
  // call the host again, one line deeper: refused.
  std::vector<int> nested_results;
  if (host_logs_inside) nested_results = opens ? std::vector<int>{0, 1} : std::vector<int>{0, 0, 1};
  require(inner_results == nested_results, "a nested line was refused or one nested deeper was not");
  line = inner + line;
  if (opens) {
    require(s.files.size() == 1 && s.files.begin()->second.path == file_path,
            "another file was asked for");
    require(s.files.begin()->second.contents == line, "the file holds other bytes");
    require(s.debugger_wide_lines.empty(), "a diagnostic for a file that opened");
  } else {
    require(s.files.empty(), "a file was created after a failed step");
    require(s.debugger_wide_lines == std::vector<std::u16string>{cannot_create},
            "the failed open was not reported once");
  }

  // From the first open attempt on, the directory is refused and the file
  // goes on as it is: one more line, no second diagnostic.
  require(zov_set_log_dir(reinterpret_cast<const zov_char16*>(u"E:\\late")) == 0,
          "a directory was accepted after the open");
  require(zov_write_log(root, ZOV_INFO, "m") == 1, "a second line was not composed");
  if (opens)
    require(s.files.begin()->second.contents == line + header + "m\r\n", "the second line is missing");
  require(s.debugger_wide_lines.size() == (opens ? 0u : 1u), "the diagnostic was repeated");
  require(s.directory_requests.size() == (reaches_directory ? 1u : 0u), "a second open was tried");
  return 0;
}
