// Choosing between the hand-made composer and the platform's formatter.
#include "output/message_format.h"

#include <atomic>

#include "output/plain_format.h"
#include "output/runtime_format.h"
#include "platform/platform.h"

namespace quorrel {
namespace {

// Set at load, before any thread can log; cleared at detach.
std::atomic<bool> classic_locale_made{false};

}  // namespace

void prepare_message_format() noexcept {
  classic_locale_made.store(platform::prepare_formatting(), std::memory_order_relaxed);
}

void release_message_format() noexcept {
  classic_locale_made.store(false, std::memory_order_relaxed);
  platform::release_formatting();
}

int format_message(char* buffer, std::size_t capacity, const char* format,
                   std::va_list args) noexcept {
  if (!classic_locale_made.load(std::memory_order_relaxed)) return -1;
  // The plainest formats, the most common ones, are composed by hand: msvcrt
  // would give the same bytes at several times the cost. The whole format is
  // checked, not only the part that fits, so that a format goes the same way
  // whatever the lengths of its arguments.
  // The test and the composing are one pass; a format that turns out not to be
  // plain goes to the platform with the arguments from their start.
  std::va_list again;
  va_copy(again, args);
  int length = format_if_plain(buffer, capacity, format, args);
  if (length == not_plain) length = format_by_run_time(buffer, capacity, format, again);
  va_end(again);
  return length;
}

}  // namespace quorrel
