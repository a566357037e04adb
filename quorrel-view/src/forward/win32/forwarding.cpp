// The collectors of --forward: messages built on the receiving thread,
// queued for each collector's sending thread.
#include "forward/win32/forwarding.h"

#include <cstdio>

#include "win32/error_report.h"
#include "win32/wide_text.h"

namespace quorrel_view {
namespace {

// How long the end waits for a collector that takes nothing, and at most.
constexpr DWORD final_idle_ms = 3000;
constexpr DWORD final_most_ms = 15000;

// The senders that a Ctrl+C during the end makes give up.
std::vector<std::unique_ptr<syslog_sender>>* finishing = nullptr;
CRITICAL_SECTION finishing_lock;
INIT_ONCE finishing_lock_ready = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK initialize_finishing_lock(INIT_ONCE*, void*, void**) {
  InitializeCriticalSection(&finishing_lock);
  return TRUE;
}

BOOL WINAPI give_up_on_ctrl_c(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  EnterCriticalSection(&finishing_lock);
  if (finishing != nullptr) {
    for (auto& sender : *finishing) sender->abandon();
  }
  LeaveCriticalSection(&finishing_lock);
  return TRUE;
}
// Processes remembered before the ended ones are forgotten.
constexpr std::size_t process_sweep = 256;

std::string base_name(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  return utf8_from_wide(name.data(), name.size());
}

std::string computer_name() {
  wchar_t name[256];
  DWORD size = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) {
    size = 256;
    if (!GetComputerNameW(name, &size)) return "";
  }
  return utf8_from_wide(name, size);
}

std::string image_name_of(HANDLE process) {
  wchar_t path[1024];
  DWORD size = 1024;
  if (process == nullptr || !QueryFullProcessImageNameW(process, 0, path, &size)) return "";
  return base_name(std::wstring(path, size));
}

}  // namespace

forwarding::~forwarding() {
  // A thread still in the system's hands keeps its sender: the process ends around it.
  for (std::size_t i = 0; i < stuck_.size(); ++i) {
    if (stuck_[i]) senders_[i].release();
  }
  senders_.clear();
  for (auto& entry : processes_) {
    if (entry.second.handle != nullptr) CloseHandle(entry.second.handle);
  }
  if (winsock_) WSACleanup();
}

bool forwarding::start(std::string& error) {
  if (options_.targets.empty()) return true;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    error = "cannot start Windows Sockets for --forward";
    return false;
  }
  winsock_ = true;
  hostname_ = computer_name();
  wchar_t path[1024];
  DWORD length = GetModuleFileNameW(nullptr, path, 1024);
  viewer_ = {hostname_, base_name(std::wstring(path, length < 1024 ? length : 0)),
             GetCurrentProcessId()};
  for (const forward_target& target : options_.targets) {
    senders_.push_back(
        std::make_unique<syslog_sender>(target, options_.queue, options_.facility, viewer_));
    if (!senders_.back()->start()) {
      error = "cannot start the sending thread for " + target.url;
      return false;
    }
  }
  return true;
}

const std::string& forwarding::image_name(std::uint32_t pid) {
  auto found = processes_.find(pid);
  if (found != processes_.end()) return found->second.name;
  if (processes_.size() >= process_sweep) {
    // Forget the processes that have ended; their ids may come back.
    for (auto at = processes_.begin(); at != processes_.end();) {
      HANDLE handle = at->second.handle;
      if (handle == nullptr || WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) {
        if (handle != nullptr) CloseHandle(handle);
        at = processes_.erase(at);
      } else {
        ++at;
      }
    }
  }
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, /*inherit=*/FALSE, pid);
  known_process known{process, image_name_of(process)};
  return processes_.emplace(pid, known).first->second.name;
}

void forwarding::forward(const parsed_string& parsed, std::uint32_t pid,
                         const arrival_time& arrived) {
  ++forwarded_;
  if (senders_.empty()) return;
  send(parsed, syslog_origin{hostname_, image_name(pid), pid}, arrived);
}

void forwarding::forward_file_string(const parsed_string& parsed, std::string_view program,
                                     const arrival_time& read_at) {
  ++forwarded_;
  if (senders_.empty()) return;
  send(parsed, syslog_origin{hostname_, std::string(program), 0}, read_at);
}

void forwarding::send(const parsed_string& parsed, const syslog_origin& origin,
                      const arrival_time& arrived) {
  // The offset is read once a second: reading it asks the system each time.
  ULONGLONG now = GetTickCount64();
  if (!offset_known_ || now - offset_read_ >= 1000) {
    utc_offset_minutes_ = current_syslog_clock().utc_offset_minutes;
    offset_read_ = now;
    offset_known_ = true;
  }
  syslog_clock clock{arrived, utc_offset_minutes_};
  std::string message = syslog_message(parsed, options_.facility, origin, clock);
  for (std::size_t i = 0; i + 1 < senders_.size(); ++i) senders_[i]->send(message);
  senders_.back()->send(std::move(message));
}

std::uint64_t forwarding::settled() {
  std::uint64_t settled = forwarded_;
  for (std::size_t i = 0; i < senders_.size(); ++i) {
    forward_counts counts = senders_[i]->counts();
    std::uint64_t done = counts.sent + (finished_ ? dropped_before_finish_[i] : counts.dropped);
    if (done < settled) settled = done;
  }
  return settled;
}

bool forwarding::finish() {
  if (finished_) return lost_;
  // What the end drops stays unsettled: a log file read with --state
  // holds it still, and the next run sends it.
  for (auto& sender : senders_) dropped_before_finish_.push_back(sender->counts().dropped);
  finished_ = true;
  if (senders_.empty()) return false;
  InitOnceExecuteOnce(&finishing_lock_ready, initialize_finishing_lock, nullptr, nullptr);
  EnterCriticalSection(&finishing_lock);
  finishing = &senders_;
  LeaveCriticalSection(&finishing_lock);
  SetConsoleCtrlHandler(give_up_on_ctrl_c, /*add=*/TRUE);
  // All at once: each one's time runs together with the others'.
  for (auto& sender : senders_) sender->begin_finish(final_idle_ms, final_most_ms);
  stuck_.assign(senders_.size(), false);
  for (std::size_t i = 0; i < senders_.size(); ++i) stuck_[i] = !senders_[i]->wait_finished();
  SetConsoleCtrlHandler(give_up_on_ctrl_c, /*add=*/FALSE);
  EnterCriticalSection(&finishing_lock);
  finishing = nullptr;
  LeaveCriticalSection(&finishing_lock);

  bool lost = false;
  for (std::size_t i = 0; i < senders_.size(); ++i) {
    forward_counts counts = senders_[i]->counts();
    if (counts.dropped != 0 || counts.unconfirmed != 0) {
      lost = true;
      report_error("forward " + senders_[i]->target().url + ": " +
                   std::to_string(counts.dropped) + " of the strings dropped, " +
                   std::to_string(counts.unconfirmed) + " not confirmed");
    }
  }
  lost_ = lost;
  return lost;
}

void forwarding::report_stats() {
  for (auto& sender : senders_) {
    syslog_sender* counted = sender.get();
    forward_counts counts = counted->counts();
    char line[200];
    std::snprintf(line, sizeof line,
                  ": %llu sent, %llu dropped, %llu unconfirmed, %llu reconnections",
                  static_cast<unsigned long long>(counts.sent),
                  static_cast<unsigned long long>(counts.dropped),
                  static_cast<unsigned long long>(counts.unconfirmed),
                  static_cast<unsigned long long>(counts.reconnects));
    std::string text = "forward " + counted->target().url + line;
    if (counted->target().transport == forward_transport::relp)
      text += ", " + std::to_string(counts.resent) + " sent again";
    report_error(text);
  }
}

}  // namespace quorrel_view
