// A Windows program under Wine in the background, with its own time limit
// (a run of 100,000 debuggee strings takes one to two minutes).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "wine_run.h"

namespace forward_test {

struct program_result {
  int exit_code = -1;  // low 8 bits; 124 when stopped for taking too long
  std::string standard_output, standard_error;
};

class wine_program {
 public:
  wine_program(const wine_test::sandbox& box, const std::string& name, const std::string& program,
               const std::vector<std::string>& arguments, int timeout_seconds = 120);
  ~wine_program();
  wine_program(const wine_program&) = delete;
  wine_program& operator=(const wine_program&) = delete;

  std::string standard_output() const;
  std::string standard_error() const;
  // Waits until standard error holds text; false after 60 seconds.
  bool wait_for_error(const std::string& text) const;
  program_result wait();

 private:
  wine_test::fs::path output_, error_;
  pid_t pid_ = -1;
};

}  // namespace forward_test
