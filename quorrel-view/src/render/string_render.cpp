// Text and JSON rendering of received strings.
#include "render/string_render.h"

#include <cstdio>

#include "line/byte_search.h"
#include "render/json_text.h"
#include "output/line_shape.h"
#include "line/unicode_text.h"

namespace quorrel_view {
namespace {

const char* colour_of(int level) {
  switch (level) {
    case 1: return "\x1b[1;97;41m";  // FATAL: white on red
    case 2: return "\x1b[91m";       // ERROR: bright red
    case 3: return "\x1b[93m";       // WARN: bright yellow
    case 4: return "";               // INFO: the terminal's own colour
    case 5: return "\x1b[90m";       // DEBUG: grey
    default: return "\x1b[36m";      // UNKNOWN: cyan
  }
}

bool is_plain(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; }

template <class... Values>
void append_formatted(std::string& out, const char* format, Values... values) {
  char text[24];
  int length = std::snprintf(text, sizeof text, format, values...);
  out.append(text, static_cast<std::size_t>(length));
}

// One line of a string (no LF in it) as it may be shown: controls, bytes
// 0x80-0x9F outside valid UTF-8 and hidden characters escaped. Its first
// known_plain bytes are known to be printable ASCII already.
void append_shown_line(std::string& out, std::string_view line, std::size_t known_plain = 0) {
  if (known_plain > line.size()) known_plain = line.size();
  out.append(line.data(), known_plain);
  for (std::size_t i = known_plain; i < line.size();) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (is_plain(c)) {
      std::size_t end = i + 1 + printable_ascii_run(line, i + 1);
      while (end < line.size() && is_plain(static_cast<unsigned char>(line[end]))) {
        ++end;
        end += printable_ascii_run(line, end);
      }
      out.append(line.substr(i, end - i));
      i = end;
      continue;
    }
    std::size_t length = c >= 0x80 ? utf8_sequence_length(line.substr(i)) : 0;
    if (length == 0) {
      // A byte of another code page: 0xA0 and up are printable in all of
      // them, 0x80-0x9F are C1 controls to a terminal that reads 8 bits.
      if (c >= 0xA0) {
        out += static_cast<char>(c);
      } else {
        append_formatted(out, "\\x%02x", unsigned{c});
      }
      ++i;
      continue;
    }
    std::string_view sequence = line.substr(i, length);
    char32_t code_point = utf8_code_point(sequence);
    if (!is_hidden_character(code_point)) {
      out.append(sequence);
    } else {
      append_formatted(out, code_point < 0x10000 ? "\\u%04x" : "\\U%08x",
                       static_cast<unsigned>(code_point));
    }
    i += length;
  }
}

// Where a string came from: a process, or a log file of a program.
struct origin {
  std::uint32_t pid = 0;
  const std::string_view* program = nullptr;  // a log file's program: no pid
};

// What a string read from a log file says of its own end: nothing, no CR LF
// (a crash, or a write cut short), or the library's length bound reached.
const char* cut_of(const parsed_string& parsed, const origin& from) {
  if (from.program == nullptr) return nullptr;
  if (parsed.cut) return "unterminated";
  namespace shape = quorrel::line_shape;
  if (parsed.is_quorrel && (parsed.message.size() >= shape::longest_message ||
                            parsed.text.size() >= shape::longest_header_and_message))
    return "clipped";
  return nullptr;
}

// Every line of the string with the prefix; the second and later lines with
// the continuation mark, which no first line can start with.
void render_text(std::string& out, const parsed_string& parsed, const origin& from,
                 const render_options& options) {
  std::string prefix;
  if (from.program != nullptr && options.show_program) {
    prefix += '[';
    append_shown_line(prefix, *from.program);
    prefix += "] ";
  } else if (from.program == nullptr && options.show_pid) {
    append_formatted(prefix, "[%lu] ", static_cast<unsigned long>(from.pid));
  }
  const char* cut = cut_of(parsed, from);
  const char* colour = options.colour && parsed.is_quorrel ? colour_of(parsed.level) : "";
  std::string_view rest = parsed.text;
  for (bool first = true;; first = false) {
    // Most lines are printable ASCII to their end: one scan finds that they
    // hold no line feed and need no escapes.
    std::size_t plain = printable_ascii_run(rest, 0);
    std::size_t feed = plain == rest.size() ? std::string_view::npos : find_byte(rest, '\n', plain);
    std::string_view line = rest.substr(0, feed);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (!prefix.empty()) out += prefix;
    if (!first) out += continuation_mark;
    if (*colour != '\0') out += colour;
    if (first && !line.empty() && line.front() == continuation_mark.front()) {
      append_formatted(out, "\\x%02x", unsigned{static_cast<unsigned char>(line.front())});
      line.remove_prefix(1);
      --plain;
    }
    append_shown_line(out, line, plain);
    if (feed == std::string_view::npos && cut != nullptr)
      out.append(" [cut: ").append(cut).append("]");
    if (*colour != '\0') out += "\x1b[0m";
    // Two bytes one by one: a copy of two would be a call of memcpy.
    out += '\r';
    out += '\n';
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
}

// "YYYYMMDD hh:mm:ss" as "YYYY-MM-DDThh:mm:ss", wider fields as they are.
void append_iso_stamp(std::string& out, std::string_view stamp) {
  quorrel::line_shape::stamp_reading fields = quorrel::line_shape::read_stamp(stamp);
  out.append(fields.year).append("-").append(fields.month).append("-").append(fields.day);
  out.append("T").append(fields.hour).append(":").append(fields.minute).append(":");
  out.append(fields.second);
}

void append_iso_arrival(std::string& out, const arrival_time& t) {
  char text[80];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year,
                             t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
  out.append(text, static_cast<std::size_t>(length));
}

void append_origin(std::string& out, const parsed_string& parsed, const origin& from) {
  if (from.program == nullptr) {
    out += ",\"pid\":";
    out += std::to_string(from.pid);
    return;
  }
  out += ",\"program\":";
  append_json_string(out, *from.program);
  if (const char* cut = cut_of(parsed, from)) out.append(",\"cut\":\"").append(cut).append("\"");
}

void render_json(std::string& out, const parsed_string& parsed, const origin& from,
                 const arrival_time& arrived) {
  out += "{\"time\":\"";
  if (parsed.is_quorrel) {
    append_iso_stamp(out, parsed.stamp);
    out += "\",\"level\":";
    out += parsed.level == unknown_level ? std::string("null") : std::to_string(parsed.level);
    out += ",\"level_name\":";
    append_json_string(out, parsed.level_name);
    out += ",\"logger\":";
    append_json_string(out, parsed.logger);
    out += ",\"message\":";
    append_json_string(out, parsed.message);
    append_origin(out, parsed, from);
  } else {
    append_iso_arrival(out, arrived);
    out += "\"";
    append_origin(out, parsed, from);
    out += ",\"raw\":";
    append_json_string(out, parsed.text);
  }
  out += "}\n";
}

void render(std::string& out, const parsed_string& parsed, const origin& from,
            const arrival_time& arrived, const render_options& options) {
  if (options.json) {
    render_json(out, parsed, from, arrived);
  } else {
    render_text(out, parsed, from, options);
  }
}

}  // namespace

void render_string(std::string& out, const parsed_string& parsed, std::uint32_t pid,
                   const arrival_time& arrived, const render_options& options) {
  render(out, parsed, origin{pid, nullptr}, arrived, options);
}

bool file_string_shows_as_is(const parsed_string& parsed, const render_options& options) {
  std::string_view none;
  return parsed.printable && !options.json && !options.show_program && !options.colour &&
         cut_of(parsed, origin{0, &none}) == nullptr &&
         (parsed.text.empty() || parsed.text.front() != continuation_mark.front());
}

void render_file_string(std::string& out, const parsed_string& parsed, std::string_view program,
                        const arrival_time& read_at, const render_options& options) {
  if (file_string_shows_as_is(parsed, options)) {
    // Nearly every string of a log file: one line that is shown as it is.
    out += parsed.text;
    out += '\r';
    out += '\n';
    return;
  }
  render(out, parsed, origin{0, &program}, read_at, options);
}

}  // namespace quorrel_view
