// The message of a line: a host's printf-style format in the classic locale.
// Plain formats are composed here; every other one goes to the platform's
// formatter.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace quorrel {

// Makes the platform's classic locale; at load. When it cannot be made, every
// message fails, plain ones too, rather than some of them borrowing the host's
// locale.
void prepare_message_format() noexcept;
// Releases the classic locale; at detach.
void release_message_format() noexcept;

// Formats the message into buffer as platform::format_message promises:
// at most capacity - 1 bytes and a NUL; returns the length before that NUL,
// cut to capacity - 1, or -1 when the message cannot be formatted.
int format_message(char* buffer, std::size_t capacity, const char* format,
                   std::va_list args) noexcept;

}  // namespace quorrel
