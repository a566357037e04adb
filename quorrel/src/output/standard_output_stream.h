// The library's own standard output stream, apart from every stream of the host.
#pragma once

namespace quorrel {

// Binds the stream to the process's standard output of this moment: written
// at once when that is a console or when write_through is set (nothing will
// flush it at detach), in blocks when it is a file or a pipe, not at all when
// the process has none. Called once, by the attach hook.
void bind_standard_output(bool write_through) noexcept;

// Writes a NUL-terminated text in text mode: each LF goes out as CR LF. The
// caller serialises calls (write_message holds the log_writer's lock).
void write_standard_output_text(const char* text) noexcept;

// Hands whatever the stream holds to the output. Runs at detach, after every
// other teardown, so no line is lost.
void flush_standard_output() noexcept;

}  // namespace quorrel
