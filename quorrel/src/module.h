// What the library does when a process attaches it.
#pragma once

namespace quorrel {

// Binds the library's standard output stream and appends its flush to the
// exit-time list first, so the flush runs after every other teardown; then
// makes the root logger and the registry. Nothing else happens at load: no
// file, no directory, no output, no log_writer.
void on_process_attach() noexcept;

}  // namespace quorrel
