// Starting Windows programs under Wine in the background; see viewer_run.h.
#include "viewer_run.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace wine_test {

// Runs a bash command line in a forked child and collects its output through files instead of
// pipes. The constructor returns at once; standard_error can be polled meanwhile, as
// wait_for_error_text does, and wait reaps the child before reading both files. They share pid_:
// positive while a child is still to be reaped, -1 after wait or a failed fork.
wine_process::wine_process(const sandbox& box, const std::string& name, const std::string& program,
                           const std::vector<std::string>& arguments, int timeout_seconds)
    : output_(box / (name + "-stdout.bin")), error_(box / (name + "-stderr.txt")) {
  // exec lets timeout take over the shell's process, so pid_ names timeout itself, which passes a
  // SIGTERM on to wine.
  std::string command = "export WINEPREFIX=" + shell_quote(QUORREL_WINEPREFIX) + " && source " +
                        shell_quote(QUORREL_SOURCE_DIR "/tools/wine-env.sh") + " && cd " +
                        shell_quote(box.dir().string()) + " && exec timeout -k 5 " +
                        std::to_string(timeout_seconds) + " wine " +
                        shell_quote(program);
  for (const auto& argument : arguments) command += " " + shell_quote(argument);
  // Wine's helper processes outlive the program: none may hold the test's output open.
  command += " < /dev/null > " + shell_quote(output_.string()) + " 2> " + shell_quote(error_.string());
  pid_ = fork();
  if (pid_ == 0) {
    execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and buffered output copied from
    // the test process.
    _exit(127);
  }
}

wine_process::~wine_process() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string wine_process::standard_error() const { return read_file(error_); }

program_result wine_process::wait() {
  program_result result;
  int status = 0;
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Keeps the destructor from signalling a reaped pid, which the system may have given to another
  // process.
  pid_ = -1;
  result.standard_output = read_file(output_);
  result.standard_error = read_file(error_);
  return result;
}

program_result run_wine(const sandbox& box, const std::string& program,
                       const std::vector<std::string>& arguments) {
  return wine_process(box, "run", program, arguments).wait();
}

bool wait_for_error_text(const wine_process& process, const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (process.standard_error().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace wine_test
