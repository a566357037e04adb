// Parsing and checking the viewer's arguments.
#include "options/view_options.h"

#include "forward/syslog_message.h"

#include <cctype>
#include <optional>

namespace quorrel_view {
namespace {

// Turns the argument list into a parse_result: the options, or an error message for the first
// thing found wrong. parse_arguments walks the list once, handing values to small parsers for
// counts, levels and colours and to the forwarding code for URLs and facilities. Flags set on the
// way record which options were given, and the checks after the loop use them to refuse
// combinations that do not belong together. Only then is the mode chosen, so an early return for
// help, uninstall or an error leaves it unset by the parser.
const char help[] =
    "usage: quorrel-view [options] -- program.exe [arguments...]\n"
    "       quorrel-view [options] --listen [--for SECONDS] [--count N]\n"
    "       quorrel-view [options] --file PATH... | --follow DIR|FILE [--new]\n"
    "Shows quorrel's lines \"YYYYMMDD hh:mm:ss LEVEL [logger] -- message\" and\n"
    "other strings, from the debugger output channel or from quorrel's log files.\n"
    "  -- program ...    run program as a debuggee, its standard handles passed on;\n"
    "                    exits with its code (127: cannot start; 126: 64-bit one)\n"
    "  --children        follow its child processes too, each line with its pid\n"
    "  --listen          system-wide monitor (DBWIN_BUFFER) of programs running\n"
    "                    without a debugger; Ctrl+C ends; exit 1: channel taken\n"
    "  --for S, --count N  --listen, --follow: end after S seconds, N strings shown\n"
    "  --file PATH...    log files, or folders' quorrel logs, merged by time\n"
    "  --follow DIR|FILE  like tail -F, on to a program's new file; --new: only\n"
    "                    what is written from now; --state FILE: go on from there\n"
    "  --level LEVEL     quorrel lines at LEVEL or more severe: 1-5, fatal..debug\n"
    "  --logger PREFIX   quorrel lines of PREFIX or below (net.http, not network)\n"
    "  --grep TEXT       strings containing TEXT; --logger and --grep may repeat\n"
    "  --only-quorrel    drop strings that are not quorrel lines\n"
    "  --color=WHEN      colour by level: auto (a console), always, never\n"
    "  --json            one JSON object per string; --output FILE: not stdout\n"
    "  --forward URL     to syslog too: udp|tcp://host[:port], relp://host:port\n"
    "                    (confirmed); --facility, --queue; losses: stderr, exit 3\n"
    "  --service install|uninstall [--service-name N] --follow ...: as a service\n"
    "  --stats, --help   a summary on stderr at the end; this text (bad: exit 2)\n";

// A decimal number from 1 to limit, digits only.
bool parse_count(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
  // At most 19 digits keeps the sum below from wrapping: 9999999999999999999 still fits in 64
  // bits, while 20 digits may not. Leading zeros count towards the 19.
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (number == 0 || number > limit) return false;
  // Written only on success, so a refused text leaves the caller's value as it was.
  value = number;
  return true;
}

// Sets choice only for a known word and is case-sensitive, unlike parse_level.
bool parse_colour(const std::string& text, colour_choice& choice) {
  if (text == "auto") choice = colour_choice::automatic;
  else if (text == "always") choice = colour_choice::always;
  else if (text == "never") choice = colour_choice::never;
  else return false;
  return true;
}

}  // namespace

const char* help_text() { return help; }

// Takes one digit from 1 to 5 or a name in any letter case, and gives -1 for other text, the empty
// one included. A name's level is its index plus one: "WARN" becomes "warn", index 2, level 3.
int parse_level(const std::string& text) {
  static const char* const names[] = {"fatal", "error", "warn", "info", "debug"};
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0] - '0';
  std::string lower;
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which bytes from 0x80 up would give where char is signed.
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
  bool files_given = false, follow_given = false, follow_only = false;  // --new, --state
  // Returns a copy of result with the message set; the options read so far stay in it, so callers
  // have to look at error first.
  auto fail = [&](const std::string& message) {
    result.error = message;
    return result;
  };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // "--name=value" and "--name value" alike.
    std::string argument = arguments[i];
    std::optional<std::string> attached;
    std::size_t equals = argument.find('=');
    // Splits at the first '=' only, so "--grep=a=b" searches for "a=b". Arguments without the
    // leading "--" stay whole, since a path may hold a '='.
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = argument.substr(equals + 1);
      argument.resize(equals);
    }
    // Takes the attached value if there is one, else the next argument, whatever it looks like:
    // "--grep --json" searches for "--json". Advancing i keeps the loop from reading that argument
    // again as an option, and resetting attached tells the check at the loop's end that the value
    // was used.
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
      // Everything after "--" belongs to the program, even what looks like an option of the
      // viewer, hence the break. With "--" as the last argument the list is empty, which is
      // reported after the loop.
      options.debuggee.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             arguments.end());
      options.debuggee.program_at = i + 1;
      has_program = true;
      break;
    } else if (argument == "--help" || argument == "-h" || argument == "/?") {
      options.help = true;
    } else if (argument == "--listen") {
      listen = true;
    } else if (argument == "--file") {
      // Every argument up to the next option is a path.
      if (attached) {
        options.files.paths.push_back(*attached);
        attached.reset();
      }
      // Only a leading "--" ends the list, so "--file a b --json" takes a and b, and a name such
      // as "-x" counts as a path. A bare "--" ends it too.
      while (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0)
        options.files.paths.push_back(arguments[++i]);
      if (options.files.paths.empty()) return fail("--file needs a file or a folder");
      files_given = true;
    } else if (argument == "--follow") {
      if (!value(text) || text.empty()) return fail("--follow needs a folder or a file");
      // A second --follow is refused instead of replacing the first; --file, by contrast, gathers
      // its paths over several uses.
      if (follow_given) return fail("--follow takes one folder or file");
      options.files.follow = text;
      follow_given = true;
    } else if (argument == "--new") {
      options.files.from_end = true;
      follow_only = true;
    } else if (argument == "--state") {
      if (!value(text) || text.empty()) return fail("--state needs a file name");
      options.files.state = text;
      follow_only = true;
    } else if (argument == "--service") {
      if (!value(text)) return fail("--service needs install or uninstall");
      if (text == "install") options.service = service_action::install;
      else if (text == "uninstall") options.service = service_action::uninstall;
      else if (text == "run") options.service = service_action::run;
      else return fail("--service: '" + text + "' is not install or uninstall");
      // The index of the first argument after the action, in both spellings: for "--service
      // install --follow d" value() has moved i to 1, giving 2; for "--service=install --follow d"
      // i is still 0, giving 1.
      options.service_arguments_at = i + 1;
    } else if (argument == "--service-name") {
      if (!value(text) || text.empty() || text.size() > 256 ||
          text.find_first_of("\\/") != std::string::npos)
        return fail("--service-name needs a name of 1 to 256 characters without slashes");
      options.service_name = text;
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
      // parse_level's -1 must not get through as a filter level, so it ends the parsing here.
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
      // The limit of 86400 * 366 = 31622400 seconds fits in 32 bits, so the cast loses nothing.
      options.listen.for_seconds = static_cast<std::uint32_t>(seconds);
      for_given = true;
    } else if (argument == "--count") {
      // Needs no temporary, as parse_count writes the count only when it accepts the text.
      if (!value(text) || !parse_count(text, UINT64_MAX / 10, options.listen.count))
        return fail("--count needs a whole number from 1");
      count_given = true;
    } else if (argument == "--output") {
      if (!value(text) || text.empty()) return fail("--output needs a file name");
      options.output_file = text;
    } else if (argument == "--forward") {
      // A fresh target for each --forward, so that repeated options add up and none inherits
      // fields from the one before.
      forward_target target;
      if (!value(text))
        return fail("--forward needs udp://host[:port], tcp://host[:port] or relp://host:port");
      std::string error = parse_forward_url(text, target);
      // An empty string from parse_forward_url means that the URL was accepted.
      if (!error.empty()) return fail("--forward: " + error);
      options.forward.targets.push_back(target);
    } else if (argument == "--facility") {
      // Assigned inside the condition so that one test covers both failures; 0 is a valid
      // facility, so only a negative result is refused.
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
      // Without this reset the check at the loop's end would refuse "--color=never". The next
      // argument is never taken as the value: in "--color never" the word "never" is read on its
      // own and fails as no option.
      attached.reset();
      if (!parse_colour(text, options.colour))
        return fail("--color: '" + text + "' is not always, never or auto");
    } else if (argument.empty() || argument[0] != '-') {
      // Reached by a program name given without "--" before it. The test for an empty argument has
      // to come first, as it guards the look at the first character.
      return fail("'" + argument + "' is not an option: put -- before the program (see --help)");
    } else {
      return fail("unknown argument '" + argument + "' (see --help)");
    }
    // A value still attached here was not asked for by its option: "--json=1" ends as "--json
    // takes no value".
    if (attached) return fail(argument + " takes no value");
  }

  // Help needs no source, so the checks below are skipped. The loop does not stop at --help,
  // though, so a bad argument before or after it still gives an error.
  if (options.help) return result;
  // Removing a service needs no folder to follow, so none of the combination checks apply.
  if (options.service == service_action::uninstall) return result;
  int sources = (listen ? 1 : 0) + (has_program ? 1 : 0) + (files_given ? 1 : 0) +
                (follow_given ? 1 : 0);
  // Counts kinds of source, not uses: two --file options are one source, while --file with
  // --follow makes 2 and fails.
  if (sources > 1)
    return fail("give one of -- program, --listen, --file and --follow (see --help)");
  if (sources == 0)
    return fail("give -- program.exe [arguments...], --listen, --file or --follow (see --help)");
  // Only install and run get this far, and both need the --follow source.
  if (options.service != service_action::none && !follow_given)
    return fail("--service runs --follow: give the folder or file to follow");
  if (follow_only && !follow_given) return fail("--new and --state belong to --follow");
  if (has_program && options.debuggee.program.empty()) return fail("no program after --");
  // The limits apply to the two sources that wait for new strings; a program or a set of files
  // ends by itself.
  if (!listen && !follow_given && (for_given || count_given))
    return fail("--for and --count belong to --listen and --follow");
  if (listen && options.debuggee.children) return fail("--children belongs to the debuggee mode");
  // forward_given is set by --facility and --queue, not by --forward, whose presence shows in the
  // targets.
  if (forward_given && options.forward.targets.empty()) return fail("--facility and --queue belong to --forward");
  // Exactly one source is set by now, so the order of these tests does not matter and the last
  // case can only be a program after "--".
  options.mode = listen        ? view_mode::listen
                 : files_given ? view_mode::files
                 : follow_given ? view_mode::follow
                                : view_mode::debuggee;
  return result;
}

}  // namespace quorrel_view
