// The debuggee source: runs a program under the viewer as its debugger and
// receives its debugger-channel strings.
#pragma once

#include "render/win32/text_sink.h"
#include "sources/channel/debuggee_options.h"
#include "view/string_viewer.h"

namespace quorrel_view {

// Runs options.program as a debuggee (its children too with --children) and
// shows its strings until it, and every child followed, has ended. Returns
// the program's exit code, 127 when it cannot be started, or 126 when a
// 32-bit viewer is asked to run a 64-bit program (nothing of it runs).
int run_debuggee(const debuggee_options& options, string_viewer& viewer, text_sink& sink);

}  // namespace quorrel_view
