// Running rsyslogd for the tests; see rsyslog_server.h.
#include "rsyslog_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace forward_test {
namespace {

// Runs a real rsyslogd as a child process and reads back the JSON lines it writes. The intended
// order is free_port for a port, shipped_config to adapt a packaged configuration to a folder and
// that port, the constructor to write it to disk, then start. Results come back through the output
// file alone: wait_for polls it for line ends, and messages hands each complete line to
// parse_flat_json. pid_ is positive while there is a child to signal and reap, and stop relies on
// that.
const char* const rsyslogd = "/usr/sbin/rsyslogd";

// The search resumes behind the inserted text, so a replacement that itself contains from is not
// replaced again. Without that, port="514" replaced by an address followed by port="514" would
// never end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Port 0 lets the kernel choose, and getsockname then tells which port it took. The socket is
// closed again before returning, so the port is probed and not reserved; -1 means the bind failed.
int bound_port(int type, int port) {
  int s = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  int result = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    result = ntohs(address.sin_port);
  close(s);
  return result;
}

bool takes_connections(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return connected;
}

int hex_value(char c) {
  // Setting bit 0x20 folds upper case to lower: 'A' is 0x41, becomes 0x61 and gives 10.
  return c >= '0' && c <= '9'                     ? c - '0'
         : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                  : -1;
}

// Reads a JSON string at text[at] (its opening quote); bytes above 0x7f pass as they are.
bool read_string(const std::string& text, std::size_t& at, std::string& value) {
  // On success at ends just past the closing quote, where parse_flat_json expects the colon, comma
  // or brace. The text is appended to value, so callers pass an empty one.
  if (at >= text.size() || text[at] != '"') return false;
  for (++at; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') {
      ++at;
      return true;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++at >= text.size()) return false;
    switch (text[at]) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'b':
        value += '\b';
        break;
      case 'f':
        value += '\f';
        break;
      case 'u': {
        if (at + 4 >= text.size()) return false;
        int code = 0;
        // at still stands on the 'u', so the digits are at + 1 to at + 4; 001b runs through 0, 0,
        // 1 to 27.
        for (int i = 1; i <= 4; ++i) code = code * 16 + hex_value(text[at + i]);
        if (code < 0 || code > 0xff) return false;  // rsyslog escapes control bytes only
        value += static_cast<char>(code);
        at += 4;
        break;
      }
      default:
        value += text[at];
        break;  // \" \\ \/
    }
  }
  return false;
}

}  // namespace

bool rsyslog_installed() { return access(rsyslogd, X_OK) == 0; }

std::string relp_config(const fs::path& dir, int port, int relp_port) {
  std::string config = shipped_config("rsyslog-forward.conf", dir, port);
  std::string ruleset = "ruleset(name=\"quorrel_forwarded\")";
  config.replace(config.find(ruleset), ruleset.size(),
                 "ruleset(name=\"quorrel_forwarded\" queue.type=\"Direct\")");
  return config + "module(load=\"imrelp\")\ninput(type=\"imrelp\" address=\"127.0.0.1\" port=\"" +
         std::to_string(relp_port) + "\" ruleset=\"quorrel_forwarded\")\n";
}

bool imrelp_installed() { return fs::exists("/usr/lib/x86_64-linux-gnu/rsyslog/imrelp.so"); }

int free_port() {
  // The kernel picks a free TCP port and the same number is then tried for UDP. A number taken for
  // UDP is given up for a new one, and -1 is returned after 50 attempts.
  for (int attempt = 0; attempt < 50; ++attempt) {
    int port = bound_port(SOCK_STREAM, 0);
    if (port > 0 && bound_port(SOCK_DGRAM, port) == port) return port;
  }
  return -1;
}

std::string shipped_config(const std::string& name, const fs::path& dir, int port) {
  std::string config =
      wine_test::read_file(fs::path(QUORREL_SOURCE_DIR) / "packaging/collect" / name);
  replace_all(config, "/var/log/quorrel", dir.string());
  replace_all(config, "/var/spool/rsyslog", dir.string());  // imfile's reading positions
  replace_all(config, "port=\"514\"",
              "address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\"");
  // A configuration without a work directory of its own gets one here.
  if (config.find("workDirectory") == std::string::npos)
    config = "global(workDirectory=\"" + dir.string() + "\")\n" + config;
  return config;
}

rsyslog_server::rsyslog_server(fs::path dir, std::string config, fs::path output)
    : dir_(std::move(dir)), config_path_(dir_ / "rsyslog.conf"), output_(std::move(output)) {
  FILE* file = fopen(config_path_.c_str(), "wb");
  fwrite(config.data(), 1, config.size(), file);
  fclose(file);
}

rsyslog_server::~rsyslog_server() { stop(); }

bool rsyslog_server::start(int tcp_port) {
  std::string pid_file = (dir_ / "rsyslogd.pid").string();
  std::string error_file = (dir_ / "rsyslogd.txt").string();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    int error = open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(error, 1);
    dup2(error, 2);
    // With -n rsyslogd stays in the foreground, so pid_ is the daemon itself and kill and waitpid
    // reach it.
    execl(rsyslogd, rsyslogd, "-n", "-f", config_path_.c_str(), "-i", pid_file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has reaped the child, so its number may be reused; clearing pid_ keeps stop from
      // signalling another process.
      pid_ = -1;
      return false;
    }
    if (tcp_port == 0 || takes_connections(tcp_port)) {
      // Without a TCP port there is nothing to probe, so a fixed pause stands in for readiness.
      if (tcp_port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop(true);
  return false;
}

void rsyslog_server::stop(bool kill_it) {
  // Makes a second stop harmless, as when the destructor follows an explicit one.
  if (pid_ <= 0) return;
  kill(pid_, kill_it ? SIGKILL : SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  fs::remove(dir_ / "rsyslogd.pid");
}

std::string rsyslog_server::log() const { return wine_test::read_file(dir_ / "rsyslogd.txt"); }

std::vector<received> rsyslog_server::messages() const {
  std::string text = wine_test::read_file(output_);
  std::vector<received> all;
  std::size_t start = 0;
  // A last line without its newline may still be half written and is left out; wait_for counts
  // newlines for the same reason.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    all.push_back(parse_flat_json(text.substr(start, end - start)));
    start = end + 1;
  }
  return all;
}

bool rsyslog_server::wait_for(std::size_t count, int seconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    std::string text = wine_test::read_file(output_);
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (lines >= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

received parse_flat_json(const std::string& line) {
  received fields;
  std::size_t at = 0;
  if (line.empty() || line[at++] != '{') return {};
  while (at < line.size() && line[at] != '}') {
    std::string key, value;
    if (!read_string(line, at, key) || at >= line.size() || line[at++] != ':' ||
        !read_string(line, at, value))
      return {};
    // A repeated key keeps its last value.
    fields[key] = value;
    if (at < line.size() && line[at] == ',') ++at;
  }
  return fields;
}

}  // namespace forward_test
