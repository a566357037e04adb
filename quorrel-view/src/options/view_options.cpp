// Parsing and checking the viewer's arguments.
#include "options/view_options.h"

#include "forward/syslog_message.h"

#include <cctype>
#include <optional>

namespace quorrel_view {
namespace {

const char help[] =
    "usage: quorrel-view [options] -- program.exe [arguments...]\n"
    "       quorrel-view [options] --listen [--for SECONDS] [--count N]\n"
    "Shows the strings that programs send to the debugger output channel and\n"
    "reads quorrel's lines \"YYYYMMDD hh:mm:ss LEVEL [logger] -- message\".\n"
    "  -- program ...    run program as a debuggee; its standard handles pass\n"
    "                    through; exits with its exit code (127: cannot start;\n"
    "                    126: a 64-bit program, for the 64-bit quorrel-view)\n"
    "  --children        follow its child processes too, each line with its pid\n"
    "  --listen          system-wide monitor (DBWIN_BUFFER) of programs running\n"
    "                    without a debugger; ends on Ctrl+C; exit 1 when another\n"
    "                    monitor owns the channel, 3 when --forward lost strings\n"
    "  --for S, --count N  listen mode: end after S seconds, or N strings shown\n"
    "  --level LEVEL     quorrel lines at LEVEL or more severe: 1-5 or fatal,\n"
    "                    error, warn, info, debug; UNKNOWN lines pass only debug\n"
    "  --logger PREFIX   quorrel lines of PREFIX and below (net.http); may repeat\n"
    "  --grep TEXT       strings containing TEXT; may repeat (all must match)\n"
    "  --only-quorrel    drop strings that are not quorrel lines\n"
    "  --color=WHEN      colour by level: auto (a console), always, never\n"
    "  --json            one JSON object per string\n"
    "  --output FILE     write the viewer's lines to FILE, not standard output\n"
    "  --forward URL     to syslog too: udp|tcp://host[:port], relp://host:port\n"
    "                    (each confirmed); --facility, --queue; losses: stderr\n"
    "  --stats           a summary on standard error at the end\n"
    "  --help            this text; bad arguments exit with code 2\n";

// A decimal number from 1 to limit, digits only.
bool parse_count(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (number == 0 || number > limit) return false;
  value = number;
  return true;
}

bool parse_colour(const std::string& text, colour_choice& choice) {
  if (text == "auto") choice = colour_choice::automatic;
  else if (text == "always") choice = colour_choice::always;
  else if (text == "never") choice = colour_choice::never;
  else return false;
  return true;
}

}  // namespace

const char* help_text() { return help; }

int parse_level(const std::string& text) {
  static const char* const names[] = {"fatal", "error", "warn", "info", "debug"};
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0] - '0';
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int level = 1; level <= 5; ++level) {
    if (lower == names[level - 1]) return level;
  }
  return -1;
}

parse_result parse_arguments(const std::vector<std::string>& arguments) {
  parse_result result;
  view_options& options = result.options;
  bool listen = false, has_program = false, for_given = false, count_given = false;
  bool forward_given = false;  // an option that only --forward uses
  auto fail = [&](const std::string& message) {
    result.error = message;
    return result;
  };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // "--name=value" and "--name value" alike.
    std::string argument = arguments[i];
    std::optional<std::string> attached;
    std::size_t equals = argument.find('=');
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = argument.substr(equals + 1);
      argument.resize(equals);
    }
    auto value = [&](std::string& into) {
      if (attached) {
        into = *attached;
        attached.reset();
        return true;
      }
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    std::string text;
    if (argument == "--" && !attached) {
      options.debuggee.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             arguments.end());
      options.debuggee.program_at = i + 1;
      has_program = true;
      break;
    } else if (argument == "--help" || argument == "-h" || argument == "/?") {
      options.help = true;
    } else if (argument == "--listen") {
      listen = true;
    } else if (argument == "--children") {
      options.debuggee.children = true;
    } else if (argument == "--only-quorrel") {
      options.filter.only_quorrel = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--stats") {
      options.stats = true;
    } else if (argument == "--level") {
      if (!value(text)) return fail("--level needs a level (1-5 or fatal, error, warn, info, debug)");
      options.filter.max_level = parse_level(text);
      if (options.filter.max_level < 0)
        return fail("--level: '" + text + "' is not 1-5 or fatal, error, warn, info, debug");
    } else if (argument == "--logger") {
      if (!value(text) || text.empty()) return fail("--logger needs a logger name prefix");
      options.filter.logger_prefixes.push_back(text);
    } else if (argument == "--grep") {
      if (!value(text) || text.empty()) return fail("--grep needs a text");
      options.filter.grep.push_back(text);
    } else if (argument == "--for") {
      std::uint64_t seconds = 0;
      if (!value(text) || !parse_count(text, 86400ull * 366, seconds))
        return fail("--for needs a whole number of seconds from 1 to 31622400");
      options.listen.for_seconds = static_cast<std::uint32_t>(seconds);
      for_given = true;
    } else if (argument == "--count") {
      if (!value(text) || !parse_count(text, UINT64_MAX / 10, options.listen.count))
        return fail("--count needs a whole number from 1");
      count_given = true;
    } else if (argument == "--output") {
      if (!value(text) || text.empty()) return fail("--output needs a file name");
      options.output_file = text;
    } else if (argument == "--forward") {
      forward_target target;
      if (!value(text))
        return fail("--forward needs udp://host[:port], tcp://host[:port] or relp://host:port");
      std::string error = parse_forward_url(text, target);
      if (!error.empty()) return fail("--forward: " + error);
      options.forward.targets.push_back(target);
    } else if (argument == "--facility") {
      if (!value(text) || (options.forward.facility = parse_facility(text)) < 0)
        return fail("--facility needs 0-23 or kern, user, mail, daemon, auth, syslog, lpr, news, "
                    "uucp, cron, authpriv, ftp, local0-local7");
      forward_given = true;
    } else if (argument == "--queue") {
      std::uint64_t strings = 0;
      if (!value(text) || !parse_count(text, 10000000, strings))
        return fail("--queue needs a whole number of strings from 1 to 10000000");
      options.forward.queue = static_cast<std::size_t>(strings);
      forward_given = true;
    } else if (argument == "--color" || argument == "--colour") {
      // Alone it means always; its value only ever comes attached.
      text = attached ? *attached : "always";
      attached.reset();
      if (!parse_colour(text, options.colour))
        return fail("--color: '" + text + "' is not always, never or auto");
    } else if (argument.empty() || argument[0] != '-') {
      return fail("'" + argument + "' is not an option: put -- before the program (see --help)");
    } else {
      return fail("unknown argument '" + argument + "' (see --help)");
    }
    if (attached) return fail(argument + " takes no value");
  }

  if (options.help) return result;
  if (listen && has_program) return fail("--listen takes no program: give one or the other");
  if (!listen && !has_program) return fail("give -- program.exe [arguments...] or --listen (see --help)");
  if (has_program && options.debuggee.program.empty()) return fail("no program after --");
  if (!listen && (for_given || count_given)) return fail("--for and --count belong to --listen");
  if (listen && options.debuggee.children) return fail("--children belongs to the debuggee mode");
  if (forward_given && options.forward.targets.empty()) return fail("--facility and --queue belong to --forward");
  options.mode = listen ? view_mode::listen : view_mode::debuggee;
  return result;
}

}  // namespace quorrel_view
