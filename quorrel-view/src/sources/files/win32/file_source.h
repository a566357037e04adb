// The log file source: --file reads files to their end, --follow follows a
// folder or a file until it is told to stop. Each returns the exit code.
#pragma once

#include <winsock2.h>  // before windows.h: forwarding.h needs it
#include <windows.h>

#include "forward/win32/forwarding.h"
#include "render/win32/text_sink.h"
#include "sources/files/files_options.h"
#include "sources/monitor/listen_options.h"
#include "view/string_viewer.h"

namespace quorrel_view {

// Shows the strings of every file of options.paths (a folder: its quorrel
// logs) merged in time order. Returns 0, or 1 when a path could not be read
// (the others are shown all the same).
int run_files(const files_options& options, string_viewer& viewer, text_sink& sink);

// Follows options.follow until stop is set, or limits (--for, --count) end
// it, then ends forwarding (forwards.finish()) and writes the state a last
// time. Returns 0, or 1 when the state file cannot be read or written or the
// folder cannot be followed at the start.
int run_follow(const files_options& options, const listen_options& limits, HANDLE stop,
               string_viewer& viewer, text_sink& sink, forwarding& forwards);

}  // namespace quorrel_view
