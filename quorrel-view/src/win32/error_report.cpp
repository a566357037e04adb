// The viewer's own complaints on standard error, written whole in one call.
#include "win32/error_report.h"

#include <windows.h>

namespace quorrel_view {

void report_error(const std::string& line) {
  std::string text = "quorrel-view: " + line + "\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            /*overlapped=*/nullptr);
}

}  // namespace quorrel_view
