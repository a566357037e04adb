// One received string through the filters into the output.
#include "view/string_viewer.h"

namespace quorrel_view {

bool string_viewer::receive(std::string_view text, std::uint32_t pid, const arrival_time& arrived,
                            std::string& out) {
  // Counted before the filters, so received_ includes the strings they drop.
  ++received_;
  parsed_string parsed = parse_debug_string(text);
  if (!admits(filter_, parsed)) return false;
  if (forward_ != nullptr) forward_->forward(parsed, pid, arrived);
  render_string(out, parsed, pid, arrived, render_);
  ++shown_;
  return true;
}

// Leaves filtering, forwarding and counting to receive_file_string_in_place, and appends the bytes
// itself in the one case where that method leaves them to its caller, so out is complete when this
// returns true.
bool string_viewer::receive_file_string(const parsed_string& parsed, std::string_view program,
                                        const arrival_time& read_at, std::string& out) {
  shown_as how = receive_file_string_in_place(parsed, program, read_at, out);
  if (how == shown_as::as_is) {
    out += parsed.text;
    out += '\r';
    out += '\n';
  }
  return how != shown_as::nothing;
}

shown_as string_viewer::receive_file_string_in_place(const parsed_string& parsed,
                                                     std::string_view program,
                                                     const arrival_time& read_at,
                                                     std::string& out) {
  ++received_;
  // filtering_ was settled in the constructor; when it is false, admits is not called at all.
  if (filtering_ && !admits(filter_, parsed)) return shown_as::nothing;
  if (forward_ != nullptr) forward_->forward_file_string(parsed, program, read_at);
  // Counted ahead of the as_is return, so a string whose bytes the caller writes counts as shown
  // too.
  ++shown_;
  if (file_string_shows_as_is(parsed, render_)) return shown_as::as_is;
  render_file_string(out, parsed, program, read_at, render_);
  return shown_as::rendered;
}

}  // namespace quorrel_view
