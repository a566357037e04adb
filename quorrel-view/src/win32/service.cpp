// Installing, removing and running the Windows service.
#include "win32/service.h"

#include "sources/channel/command_line.h"
#include "win32/error_report.h"
#include "win32/wide_text.h"

namespace quorrel_view {
namespace {

// In milliseconds, to match GetTickCount64. The message in uninstall_service spells out the same
// limit as 30 s, so the two change together.
constexpr DWORD stop_wait_ms = 30000;

// Owns a service manager handle, which must be closed with CloseServiceHandle and not with the
// CloseHandle that owned_handle uses. A null handle, the result of a failed open or create, is
// held but not closed. Copying is deleted because two owners would close one handle twice.
class service_handle {
 public:
  explicit service_handle(SC_HANDLE handle) : handle_(handle) {}
  ~service_handle() {
    if (handle_ != nullptr) CloseServiceHandle(handle_);
  }
  service_handle(const service_handle&) = delete;
  service_handle& operator=(const service_handle&) = delete;
  SC_HANDLE get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

// Reads the thread's last error, so it has to run straight after the call that failed, before
// another API call can replace the code. The 1 it returns serves its callers as the exit code.
int fail(const std::string& what) {
  report_error(what + " (error " + std::to_string(GetLastError()) + ")");
  return 1;
}

std::wstring full_path(const std::wstring& path) {
  wchar_t buffer[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, buffer, /*file_part=*/nullptr);
  // On success the length leaves out the NUL; when the buffer is too small it is the size needed,
  // hence the test for too large as well as for 0. In both failures the path comes back as it was
  // given.
  return length == 0 || length >= MAX_PATH * 4 ? path : std::wstring(buffer, length);
}

// The service's arguments: "--service run", then the arguments given less
// the "--service install" pair, with the paths of --follow, --state and
// --output absolute.
std::vector<std::wstring> service_arguments(const view_options& options,
                                            const std::vector<std::wstring>& given) {
  std::size_t end = options.service_arguments_at;
  // end is the index just past the install option, which takes up one argument or two. For
  // "--service install --follow logs" end is 2 and given[1] is "install", so begin is 0 and both
  // are skipped; for "--service=install" end is 1 and begin is again 0.
  std::size_t begin = given[end - 1].rfind(L"--service=", 0) == 0 ? end - 1 : end - 2;
  std::vector<std::wstring> arguments = {L"--service", L"run"};
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (i >= begin && i < end) continue;
    std::wstring argument = given[i];
    for (const wchar_t* option : {L"--follow", L"--state", L"--output"}) {
      std::wstring attached = std::wstring(option) + L"=";
      if (argument.rfind(attached, 0) == 0) {
        argument = attached + full_path(argument.substr(attached.size()));
      } else if (argument == option && i + 1 < given.size()) {
        // The option goes out here and its value becomes argument, pushed after the inner loop;
        // ++i keeps the outer loop from handling the value again.
        arguments.push_back(argument);
        argument = full_path(given[++i]);
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// The running service: its name, its status handle and the stop event.
struct running_service {
  const view_options* options = nullptr;
  service_body body = nullptr;
  SERVICE_STATUS_HANDLE status_handle = nullptr;
  SERVICE_STATUS status = {};
  HANDLE stop = nullptr;
  int exit_code = 0;
};
// One instance for the process, because service_main and control_handler are plain callbacks that
// are given no pointer to it. run_as_service fills in options and body before the dispatcher can
// call service_main.
running_service service;

void report_status(DWORD state, DWORD exit_code, DWORD wait_hint) {
  service.status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  service.status.dwCurrentState = state;
  service.status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  // A non-zero exit code travels in the service-specific field: 3 gives
  // ERROR_SERVICE_SPECIFIC_ERROR here and 3 in dwServiceSpecificExitCode.
  service.status.dwWin32ExitCode = exit_code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  service.status.dwServiceSpecificExitCode = exit_code;
  service.status.dwWaitHint = wait_hint;
  if (state == SERVICE_RUNNING || state == SERVICE_STOPPED) {
    service.status.dwCheckPoint = 0;
  } else {
    ++service.status.dwCheckPoint;
  }
  SetServiceStatus(service.status_handle, &service.status);
}

DWORD WINAPI control_handler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // Forwarding gets a few seconds to hand over what waits.
      report_status(SERVICE_STOP_PENDING, 0, 10000);
      // Only signals: the body ends in its own time on service_main's thread, which then reports
      // SERVICE_STOPPED.
      SetEvent(service.stop);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI service_main(DWORD, wchar_t**) {
  std::wstring name = wide_from_utf8(service.options->service_name);
  service.status_handle = RegisterServiceCtrlHandlerExW(name.c_str(), control_handler, nullptr);
  if (service.status_handle == nullptr) {
    fail("cannot register the service's control handler");
    return;
  }
  service.stop = CreateEventW(/*security=*/nullptr, /*manual_reset=*/TRUE, FALSE, nullptr);
  if (service.stop == nullptr) {
    report_status(SERVICE_STOPPED, 1, 0);
    return;
  }
  // The stop event has to exist by now: this status is the first to accept stop controls, and
  // control_handler sets the event on one.
  report_status(SERVICE_RUNNING, 0, 0);
  service.exit_code = service.body(*service.options, service.stop);
  CloseHandle(service.stop);
  // Comes last, with exit_code already stored: once the service is stopped the dispatcher returns
  // and run_as_service reads that field.
  report_status(SERVICE_STOPPED, static_cast<DWORD>(service.exit_code), 0);
}

}  // namespace

int install_service(const view_options& options, const std::vector<std::wstring>& given) {
  wchar_t program[MAX_PATH * 4];
  DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return fail("cannot read this program's path");
  std::vector<std::wstring> command = {std::wstring(program, length)};
  for (std::wstring& argument : service_arguments(options, given)) command.push_back(argument);
  std::wstring command_line = join_command_line(command);

  service_handle manager(OpenSCManagerW(/*machine=*/nullptr, /*database=*/nullptr,
                                        SC_MANAGER_CREATE_SERVICE));
  if (manager.get() == nullptr) return fail("cannot open the service manager");
  std::wstring name = wide_from_utf8(options.service_name);
  std::wstring display = L"quorrel-view: " + wide_from_utf8(options.files.follow);
  service_handle created(CreateServiceW(
      manager.get(), name.c_str(), display.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
      SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command_line.c_str(), /*group=*/nullptr,
      /*tag=*/nullptr, /*dependencies=*/nullptr, /*account=*/nullptr, /*password=*/nullptr));
  if (created.get() == nullptr) return fail("cannot create the service " + options.service_name);
  wchar_t about[] = L"Follows quorrel log files and forwards their lines to syslog collectors.";
  SERVICE_DESCRIPTIONW description = {about};
  ChangeServiceConfig2W(created.get(), SERVICE_CONFIG_DESCRIPTION, &description);
  report_error("installed the service " + options.service_name + "; it starts with Windows, "
               "or now with: sc start " + options.service_name);
  return 0;
}

int uninstall_service(const view_options& options) {
  service_handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.get() == nullptr) return fail("cannot open the service manager");
  std::wstring name = wide_from_utf8(options.service_name);
  service_handle found(
      OpenServiceW(manager.get(), name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (found.get() == nullptr) return fail("cannot open the service " + options.service_name);
  SERVICE_STATUS status = {};
  // Fails when the service is not running, and the wait is skipped. Removal is tried in either
  // case, and after a timeout too, when Windows only marks the service for deletion until it
  // stops.
  if (ControlService(found.get(), SERVICE_CONTROL_STOP, &status)) {
    ULONGLONG deadline = GetTickCount64() + stop_wait_ms;
    while (QueryServiceStatus(found.get(), &status) && status.dwCurrentState != SERVICE_STOPPED &&
           GetTickCount64() < deadline)
      Sleep(100);
    if (status.dwCurrentState != SERVICE_STOPPED)
      report_error("the service " + options.service_name + " did not stop within 30 s");
  }
  if (!DeleteService(found.get())) return fail("cannot remove the service " + options.service_name);
  report_error("removed the service " + options.service_name);
  return 0;
}

int run_as_service(const view_options& options, service_body body) {
  report_errors_to_debugger();
  service.options = &options;
  service.body = body;
  std::wstring name = wide_from_utf8(options.service_name);
  SERVICE_TABLE_ENTRYW table[] = {{name.data(), service_main}, {nullptr, nullptr}};
  // Blocks until the service has stopped. It fails when the program was started by hand, and the
  // complaint then goes to the debugger output channel, chosen above.
  if (!StartServiceCtrlDispatcherW(table))
    return fail("--service run is for the service manager; use --service install");
  return service.exit_code;
}

}  // namespace quorrel_view
