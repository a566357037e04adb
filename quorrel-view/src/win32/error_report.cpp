// The viewer's own complaints on standard error, written whole in one call.
#include "win32/error_report.h"

#include <windows.h>

namespace quorrel_view {

namespace {
bool to_debugger = false;
}  // namespace

void report_errors_to_debugger() { to_debugger = true; }

void report_error(const std::string& line) {
  if (to_debugger) {
    OutputDebugStringA(("quorrel-view: " + line + "\n").c_str());
    return;
  }
  std::string text = "quorrel-view: " + line + "\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            /*overlapped=*/nullptr);
}

}  // namespace quorrel_view
