// The viewer's two ways of receiving debugger-channel strings. Each returns
// the viewer's exit code.
#pragma once

#include "string_viewer.h"
#include "text_sink.h"
#include "view_options.h"

namespace quorrel_view {

// Runs options.program as a debuggee (its children too with --children) and
// shows its strings until it, and every child followed, has ended. Returns
// the program's exit code, 127 when it cannot be started, or 126 when a
// 32-bit viewer is asked to run a 64-bit program (nothing of it runs).
int run_debuggee(const view_options& options, string_viewer& viewer, text_sink& sink);

// Owns the system-wide DBWIN channel and shows what arrives until Ctrl+C,
// --for or --count. Returns 0, or 1 when another monitor owns the channel or
// it cannot be set up.
int run_listen(const view_options& options, string_viewer& viewer, text_sink& sink);

}  // namespace quorrel_view
