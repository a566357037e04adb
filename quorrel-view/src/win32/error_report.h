// The viewer's own complaints, one line each, on standard error.
#pragma once

#include <string>

namespace quorrel_view {

// Writes "quorrel-view: " and line, with CR LF, to standard error.
void report_error(const std::string& line);

// From now on the complaints go to the debugger output channel instead: a
// service has no standard error.
void report_errors_to_debugger();

}  // namespace quorrel_view
