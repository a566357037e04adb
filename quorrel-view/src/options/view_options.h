// The viewer's command line: options, their checks and the help text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forward/forward_options.h"
#include "sources/channel/debuggee_options.h"
#include "sources/files/files_options.h"
#include "sources/monitor/listen_options.h"
#include "view/string_filter.h"

namespace quorrel_view {

enum class view_mode { debuggee, listen, files, follow };
enum class service_action { none, install, uninstall, run };
enum class colour_choice { automatic, always, never };

struct view_options {
  view_mode mode = view_mode::debuggee;
  debuggee_options debuggee;
  listen_options listen;
  files_options files;
  // --service: install or remove quorrel-view as a Windows service that
  // follows and forwards; run is how the service manager starts it.
  service_action service = service_action::none;
  std::string service_name = "quorrel-view";
  // The index of the first argument after "--service ACTION": install
  // registers the arguments from there as the service's own.
  std::size_t service_arguments_at = 0;
  filter_options filter;
  colour_choice colour = colour_choice::automatic;
  bool json = false;
  std::string output_file;           // the viewer's lines go here instead of standard output
  forward_options forward;
  bool stats = false;                // a summary on standard error at the end
  bool help = false;
};

struct parse_result {
  view_options options;
  std::string error;  // one line, no ending; empty when the arguments are good
};

// Parses the arguments after the program name (UTF-8).
parse_result parse_arguments(const std::vector<std::string>& arguments);

// A level for --level: 1..5 or fatal/error/warn/info/debug in any case; -1 otherwise.
int parse_level(const std::string& text);

// The --help text, at most 24 lines of at most 79 columns, LF endings.
const char* help_text();

}  // namespace quorrel_view
