// The monitor source (listen mode): the system-wide DBWIN channel, which
// receives the strings of every program that runs without a debugger.
#pragma once

#include "render/win32/text_sink.h"
#include "sources/monitor/listen_options.h"
#include "view/string_viewer.h"

namespace quorrel_view {

// Owns the system-wide DBWIN channel and shows what arrives until Ctrl+C,
// --for or --count. Returns 0, or 1 when another monitor owns the channel or
// it cannot be set up.
int run_listen(const listen_options& options, string_viewer& viewer, text_sink& sink);

}  // namespace quorrel_view
