// Running quorrel-view.exe under Wine from native tests: in the foreground
// or in the background, with a bound on how long each run may take.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "wine_run.h"

namespace wine_test {

struct program_result {
  int exit_code = -1;         // low 8 bits; 124 when the run was stopped for taking too long
  std::string standard_output;
  std::string standard_error;
};

// Starts `wine program arguments...` in the sandbox (programs installed
// there), standard output and error to files named after `name`; stopped
// after timeout_seconds at most, so a hang fails the test rather than stalls
// it (a run of 100,000 debuggee strings takes one to two minutes).
class wine_process {
 public:
  wine_process(const sandbox& box, const std::string& name, const std::string& program,
               const std::vector<std::string>& arguments, int timeout_seconds = 120);
  ~wine_process();
  wine_process(const wine_process&) = delete;
  wine_process& operator=(const wine_process&) = delete;

  // What the program wrote to standard error so far.
  std::string standard_error() const;
  // Waits for the end of the program.
  program_result wait();

 private:
  fs::path output_, error_;
  pid_t pid_ = -1;
};

// Runs a program to its end.
program_result run_wine(const sandbox& box, const std::string& program,
                       const std::vector<std::string>& arguments);

// Waits until the program's standard error holds text; false after 60 seconds.
bool wait_for_error_text(const wine_process& process, const std::string& text);

}  // namespace wine_test
