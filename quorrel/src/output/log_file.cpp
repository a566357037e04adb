// Placing, naming, opening and writing the log file.
//
// The executable's path is read once, at load, into a 260-unit buffer. A path
// that fills the whole buffer did not fit (Windows XP and Wine then write no
// NUL, later Windows cuts it to 259 units): the opening counts as failed rather
// than naming a file after a truncated path. Running out of memory for the
// path of the file also counts as a failed opening.
#include "output/log_file.h"

#include <cstring>
#include <utility>

#include "output/decimal_digits.h"

namespace quorrel {
namespace {

constexpr char16_t backslash = u'\\';
constexpr char16_t cannot_create_message[] = u"quorrel : Can't create new file!\n";
// "_YYYYMMDD_HHMMSS.log" and the path's NUL: two underscores, six numbers of up
// to five digits each (the clock's fields are 16-bit, whatever their usual
// range), ".log" and the NUL.
constexpr std::size_t suffix_capacity = 2 + 6 * 5 + 4 + 1;
constexpr std::u16string_view default_directory_name = u"log";

// Written by the attach hook before any call can arrive; only read afterwards.
char16_t executable_path[platform::executable_path_capacity];
int executable_path_length;

bool is_lone_backslash(const char16_t* directory) {
  return directory[0] == backslash && directory[1] == u'\0';
}

std::size_t length_of(const char16_t* text) noexcept {
  std::size_t length = 0;
  while (text[length] != u'\0') ++length;
  return length;
}

char16_t* put(char16_t* out, std::u16string_view text) noexcept {
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return out + text.size();
}

// Writes "_YYYYMMDD_HHMMSS.log" for the time; returns the end.
char16_t* put_suffix(char16_t* out, const platform::local_time& time) noexcept {
  *out++ = u'_';
  out = put_decimal(out, time.year, 4);
  out = put_decimal(out, time.month, 2);
  out = put_decimal(out, time.day, 2);
  *out++ = u'_';
  out = put_decimal(out, time.hour, 2);
  out = put_decimal(out, time.minute, 2);
  out = put_decimal(out, time.second, 2);
  return put(out, u".log");
}

}  // namespace

void remember_executable_path() noexcept {
  executable_path_length = platform::read_executable_path(executable_path);
}

bool split_executable_path(std::u16string_view path, executable_parts& parts) noexcept {
  auto slash = path.rfind(backslash);
  if (slash == std::u16string_view::npos || slash + 1 == path.size()) return false;
  std::u16string_view file_name(path.data() + slash + 1, path.size() - slash - 1);
  parts.directory = std::u16string_view(path.data(), slash + 1);
  auto dot = file_name.rfind(u'.');
  parts.base_name = dot == std::u16string_view::npos ? file_name
                                                     : std::u16string_view(file_name.data(), dot);
  return true;
}

log_file::~log_file() {
  if (handle_ != unopened && handle_ != disabled) platform::close_file(handle_);
}

int log_file::set_directory(const char16_t* directory) noexcept {
  if (directory == nullptr || directory[0] == u'\0' || is_lone_backslash(directory) ||
      handle_ != unopened)
    return 0;
  std::size_t length = length_of(directory);
  if (directory[length - 1] == backslash) --length;
  auto copy = owned_array<char16_t>::allocate(length + 1);
  if (copy.empty()) return 0;
  std::memcpy(copy.data(), directory, length * sizeof(char16_t));
  copy[length] = u'\0';
  directory_ = std::move(copy);
  return 1;
}

platform::file_handle log_file::open() const noexcept {
  int length = executable_path_length;
  // A path that fills the whole buffer was cut short: it names no real file.
  if (length <= 0 || length >= platform::executable_path_capacity) return platform::invalid_file;
  executable_parts parts;
  if (!split_executable_path({executable_path, static_cast<std::size_t>(length)}, parts))
    return platform::invalid_file;

  // One block holds the directory, then, once that exists, the whole path.
  std::size_t directory_length = directory_.empty()
                                     ? parts.directory.size() + default_directory_name.size()
                                     : directory_.size() - 1;
  auto path = owned_array<char16_t>::allocate(directory_length + 1 + parts.base_name.size() +
                                              suffix_capacity);
  if (path.empty()) return platform::invalid_file;
  char16_t* end = directory_.empty()
                      ? put(put(path.data(), parts.directory), default_directory_name)
                      : put(path.data(), {directory_.data(), directory_length});
  *end = u'\0';
  if (platform::create_directory(path.data()) == platform::directory_result::failed)
    return platform::invalid_file;

  *end++ = backslash;
  end = put(end, parts.base_name);
  end = put_suffix(end, platform::read_local_time());
  *end = u'\0';
  return platform::create_log_file(path.data());
}

int log_file::open_and_write(const char* bytes, std::int32_t n) noexcept {
  if (handle_ == disabled) return 0;
  platform::file_handle opened = open();
  if (opened == platform::invalid_file) {
    // Disabled before the diagnostic goes out: the host may log from inside
    // the debugger output, and that line must find file output given up.
    handle_ = disabled;
    platform::debugger_output_wide(cannot_create_message);
    return 0;
  }
  handle_ = opened;
  return write(bytes, n);
}

}  // namespace quorrel
