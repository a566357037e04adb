// What the library does when a process attaches it.
#pragma once

namespace quorrel {

// Finds the system's wait services for the locks; appends finish_detach to the exit-time list first, so that it runs after
// every other teardown, and binds the library's standard output stream; makes
// the classic locale for formatting and reads the executable's path, both of
// which must not happen later under the library's locks; then makes the root
// logger and the registry. Nothing else happens at load: no file, no
// directory, no output, no log_writer.
void on_process_attach() noexcept;

// The last teardown at detach: flushes the library's standard output stream,
// so no line is lost, and releases the classic locale.
void finish_detach();

}  // namespace quorrel
