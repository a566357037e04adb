// A small text-mode stream with a buffer of its own over the standard output
// handle. The host's stdout may be the same C runtime's stream; this one never
// shares a buffer with it.
#include "output/standard_output_stream.h"

#include <cstddef>

#include "platform/platform.h"

namespace quorrel {
namespace {

struct stream {
  platform::file_handle handle = platform::invalid_file;
  bool interactive = false;
  std::size_t used = 0;
  char buffer[4096] = {};
};

// Constant-initialised: nothing runs for it at load.
stream out;

void flush(stream& s) noexcept {
  if (s.used != 0 && s.handle != platform::invalid_file)
    platform::write_standard_output(s.handle, s.buffer, s.used);
  s.used = 0;
}

void put(stream& s, char c) noexcept {
  if (s.used == sizeof s.buffer) flush(s);
  s.buffer[s.used++] = c;
}

}  // namespace

void bind_standard_output(bool write_through) noexcept {
  platform::standard_output found = platform::find_standard_output();
  out.handle = found.handle;
  out.interactive = found.interactive || write_through;
  out.used = 0;
}

void write_standard_output_text(const char* text) noexcept {
  if (out.handle == platform::invalid_file) return;
  for (; *text != '\0'; ++text) {
    if (*text == '\n') put(out, '\r');
    put(out, *text);
  }
  if (out.interactive) flush(out);
}

void flush_standard_output() noexcept { flush(out); }

}  // namespace quorrel
