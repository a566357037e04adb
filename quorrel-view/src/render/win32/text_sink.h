// Where the viewer writes its lines: standard output or a file, written as
// they arrive; and whether that is a console (for --color=auto). Bytes go to
// a file or pipe unchanged; a console gets them as text: each valid UTF-8
// sequence read as UTF-8, every other byte in the ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/string_render.h"

namespace quorrel_view {

class text_sink {
 public:
  text_sink() = default;
  ~text_sink();
  text_sink(const text_sink&) = delete;
  text_sink& operator=(const text_sink&) = delete;

  // Opens path (UTF-8) for writing, truncated; empty: standard output.
  // Returns false, with a one-line reason in error, when it cannot.
  bool open(const std::string& path, std::string& error);

  // True when the sink is a console that shows colours; switches them on.
  bool enable_console_colours();

  // Writes all of text; false when the output is gone (a reader closed the pipe).
  bool write(std::string_view text);

 private:
  void* handle_ = nullptr;
  bool owned_ = false;
  bool console_ = false;  // written as UTF-16, so that any code page shows right
};

}  // namespace quorrel_view
