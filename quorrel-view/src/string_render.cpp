// Text and JSON rendering of received strings.
#include "string_render.h"

#include <cstdio>

#include "json_text.h"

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

bool is_plain(unsigned char c) { return (c >= 0x20 && c != 0x7F) || c == '\t'; }

void append_shown_text(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (is_plain(c)) {
      std::size_t end = i + 1;
      while (end < text.size() && is_plain(static_cast<unsigned char>(text[end]))) ++end;
      out.append(text.substr(i, end - i));
      i = end - 1;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
}

void render_text(std::string& out, const parsed_string& parsed, std::uint32_t pid,
                 const render_options& options) {
  if (options.show_pid) out += "[" + std::to_string(pid) + "] ";
  const char* colour = options.colour && parsed.is_quorrel ? colour_of(parsed.level) : "";
  out += colour;
  append_shown_text(out, parsed.text);
  if (*colour != '\0') out += "\x1b[0m";
  out += "\r\n";
}

// "YYYYMMDD hh:mm:ss" as "YYYY-MM-DDThh:mm:ss".
std::string iso_stamp(std::string_view stamp) {
  std::string iso;
  iso.append(stamp.substr(0, 4)).append("-").append(stamp.substr(4, 2)).append("-");
  iso.append(stamp.substr(6, 2)).append("T").append(stamp.substr(9, 8));
  return iso;
}

std::string iso_arrival(const arrival_time& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

void render_json(std::string& out, const parsed_string& parsed, std::uint32_t pid,
                 const arrival_time& arrived) {
  out += "{\"time\":\"";
  if (parsed.is_quorrel) {
    out += iso_stamp(parsed.stamp);
    out += "\",\"level\":";
    out += parsed.level == unknown_level ? std::string("null") : std::to_string(parsed.level);
    out += ",\"level_name\":";
    append_json_string(out, parsed.level_name);
    out += ",\"logger\":";
    append_json_string(out, parsed.logger);
    out += ",\"message\":";
    append_json_string(out, parsed.message);
    out += ",\"pid\":" + std::to_string(pid);
  } else {
    out += iso_arrival(arrived);
    out += "\",\"pid\":" + std::to_string(pid);
    out += ",\"raw\":";
    append_json_string(out, parsed.text);
  }
  out += "}\n";
}

}  // namespace

void render_string(std::string& out, const parsed_string& parsed, std::uint32_t pid,
                   const arrival_time& arrived, const render_options& options) {
  if (options.json) {
    render_json(out, parsed, pid, arrived);
  } else {
    render_text(out, parsed, pid, options);
  }
}

}  // namespace quorrel_view
