// The path of every received string, whichever mode received it: parse,
// filter, render, count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "view/string_filter.h"
#include "forward/string_forward.h"
#include "render/string_render.h"

namespace quorrel_view {

// What string_viewer::receive_file_string_in_place did with a string.
enum class shown_as { nothing, rendered, as_is };

class string_viewer {
 public:
  string_viewer(filter_options filter, render_options render)
      : filter_(std::move(filter)), render_(render), filtering_(filters_any(filter_)) {}

  // Appends the rendering of text to out when the filters admit it; returns
  // whether they did. text is the string as sent, up to (not including) its NUL.
  bool receive(std::string_view text, std::uint32_t pid, const arrival_time& arrived,
               std::string& out);

  // The same for a string read from a log file of program (from its name),
  // parsed.
  bool receive_file_string(const parsed_string& parsed, std::string_view program,
                           const arrival_time& read_at, std::string& out);

  // The same, except that a string shown as its own text and CR LF
  // (file_string_shows_as_is) is not appended to out: as_is, the caller
  // writes those bytes from where they lie.
  shown_as receive_file_string_in_place(const parsed_string& parsed, std::string_view program,
                                        const arrival_time& read_at, std::string& out);

  // Each admitted string also goes to forward (none: null); not owned.
  void forward_to(string_forward* forward) { forward_ = forward; }
  // Marks log file strings with their program: more than one is shown.
  void show_programs(bool on) { render_.show_program = on; }

  std::uint64_t received() const { return received_; }
  std::uint64_t shown() const { return shown_; }

 private:
  filter_options filter_;
  render_options render_;
  bool filtering_;  // some filter is set: without one, every string passes
  string_forward* forward_ = nullptr;
  std::uint64_t received_ = 0;
  std::uint64_t shown_ = 0;
};

}  // namespace quorrel_view
