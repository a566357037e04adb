// The viewer's own complaints, one line each, on standard error.
#pragma once

#include <string>

namespace quorrel_view {

// Writes "quorrel-view: " and line, with CR LF, to standard error.
void report_error(const std::string& line);

}  // namespace quorrel_view
