// One run of the flood host with a viewer: none, the bare debug-event loop or
// DBWIN monitor that this program holds, or quorrel-view with extra arguments.
// Each run starts the flood host afresh and gives its ns per line.
#pragma once

#include <string>

namespace side_by_side {

enum class viewer_mode { none, debuggee, listen };

struct viewer_setup {
  std::wstring program;    // this program: the flood host
  std::wstring viewer;     // quorrel-view.exe
  std::wstring directory;  // for the figure and the viewers' output files
  long lines;
};

struct viewer_outcome {
  double ns_per_line = -1;  // the flood host's; negative when the run failed
  long received = 0;        // flood lines that reached the viewer's output
};

// The flood host with no viewer at all.
viewer_outcome run_without_viewer(const viewer_setup& setup);
// The least that a debugger can do: WaitForDebugEvent, ReadProcessMemory of
// each string, a buffered file, ContinueDebugEvent.
viewer_outcome run_bare_debug_loop(const viewer_setup& setup);
// The least that a system-wide monitor can do: each string out of the
// DBWIN_BUFFER section into a buffered file.
viewer_outcome run_bare_monitor(const viewer_setup& setup);
// quorrel-view with `arguments` in front, the flood host as its debuggee or,
// in listen mode, running beside it.
viewer_outcome run_quorrel_view(const viewer_setup& setup, viewer_mode mode,
                                const std::wstring& arguments);

// quorrel-view --listen for 5 s, forwarding over scheme (tcp, relp) one
// string to a collector that resets each connection at once: how often it
// connected, and the processor time it took (its own --stats), over its
// whole run.
struct reconnect_outcome {
  double seconds = -1;  // negative when the run failed
  long connections = 0;
  double cpu_seconds = 0;
};
reconnect_outcome run_against_resetting_collector(const viewer_setup& setup,
                                                  const std::wstring& scheme);

}  // namespace side_by_side
