// Windows programs under Wine in the background; see wine_program.h.
#include "wine_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace forward_test {

using wine_test::shell_quote;

// Starts a Windows program under Wine through bash and lets the caller watch it while it runs.
// Both output streams go to files in the sandbox, so standard_output, standard_error and
// wait_for_error can read them at any time, before or after the program ends. wait reaps the child
// and collects the result; without it, the destructor ends the child and reaps it.
wine_program::wine_program(const wine_test::sandbox& box, const std::string& name,
                           const std::string& program, const std::vector<std::string>& arguments,
                           int timeout_seconds)
    : output_(box / (name + "-stdout.txt")), error_(box / (name + "-stderr.txt")) {
  // exec makes timeout take the place of bash, so pid_ is the process of timeout, which passes a
  // SIGTERM from the destructor on to wine.
  std::string command = "export WINEPREFIX=" + shell_quote(QUORREL_WINEPREFIX) + " && source " +
                        shell_quote(QUORREL_SOURCE_DIR "/tools/wine-env.sh") + " && cd " +
                        shell_quote(box.dir().string()) + " && exec timeout -k 5 " +
                        std::to_string(timeout_seconds) + " wine " + shell_quote(program);
  for (const auto& argument : arguments) command += " " + shell_quote(argument);
  command +=
      " < /dev/null > " + shell_quote(output_.string()) + " 2> " + shell_quote(error_.string());
  pid_ = fork();
  if (pid_ == 0) {
    execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

wine_program::~wine_program() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string wine_program::standard_output() const { return wine_test::read_file(output_); }
std::string wine_program::standard_error() const { return wine_test::read_file(error_); }

bool wine_program::wait_for_error(const std::string& text) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (standard_error().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

program_result wine_program::wait() {
  program_result result;
  int status = 0;
  // A child ended by a signal has no exit status and reports -1.
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Keeps the destructor from signalling a number that has been reaped.
  pid_ = -1;
  result.standard_output = standard_output();
  result.standard_error = standard_error();
  return result;
}

}  // namespace forward_test
