// Placing, naming, opening and writing the log file.
//
// The executable's path is read into a 260-unit buffer. A path that fills the
// whole buffer did not fit (Windows XP and Wine then write no NUL, later Windows
// cuts it to 259 units): the opening counts as failed rather than naming a file
// after a truncated path. Running out of memory while the path strings are
// built also counts as a failed opening.
#include "output/log_file.h"

#include <new>

#include "output/log_writer.h"

namespace quorrel {
namespace {

constexpr char16_t backslash = u'\\';
constexpr char16_t cannot_create_message[] = u"quorrel : Can't create new file!\n";
constexpr char16_t suffix_format[] = u"_%04d%02d%02d_%02d%02d%02d.log";

bool is_lone_backslash(const char16_t* directory) {
  return directory[0] == backslash && directory[1] == u'\0';
}

// The steps of the opening; may throw std::bad_alloc while building strings.
platform::file_handle create_file_beside_executable(const log_writer& writer) {
  char16_t executable[platform::executable_path_capacity];
  int length = platform::read_executable_path(executable);
  // A path that fills the whole buffer was cut short: it names no real file.
  if (length <= 0 || length >= platform::executable_path_capacity) return platform::invalid_file;

  executable_parts parts;
  if (!split_executable_path({executable, static_cast<std::size_t>(length)}, parts))
    return platform::invalid_file;

  std::u16string directory = writer.log_dir;
  if (directory.empty()) directory.append(parts.directory).append(u"log");
  if (platform::create_directory(directory.c_str()) == platform::directory_result::failed)
    return platform::invalid_file;

  platform::local_time now = platform::read_local_time();
  char16_t suffix[platform::wide_format_capacity];
  platform::format_wide(suffix, suffix_format, now.year, now.month, now.day, now.hour, now.minute,
                        now.second);

  std::u16string path = std::move(directory);
  path.append(1, backslash).append(parts.base_name).append(suffix);
  return platform::create_log_file(path.c_str());
}

}  // namespace

bool split_executable_path(std::u16string_view path, executable_parts& parts) noexcept {
  auto slash = path.rfind(backslash);
  if (slash == std::u16string_view::npos || slash + 1 == path.size()) return false;
  std::u16string_view file_name = path.substr(slash + 1);
  parts.directory = path.substr(0, slash + 1);
  parts.base_name = file_name.substr(0, file_name.rfind(u'.'));
  return true;
}

int set_log_dir(const char16_t* directory) noexcept {
  log_writer& writer = get_log_writer();
  lock_holder hold(writer.lock);
  if (directory == nullptr || directory[0] == u'\0' || is_lone_backslash(directory) ||
      writer.file != file_unopened)
    return 0;
  try {
    std::u16string copy(directory);
    if (copy.back() == backslash) copy.pop_back();
    writer.log_dir = std::move(copy);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

platform::file_handle open_log_file(const log_writer& writer) noexcept {
  try {
    return create_file_beside_executable(writer);
  } catch (const std::bad_alloc&) {
    // Counts as a failed opening: the attempt is not repeated.
    return platform::invalid_file;
  }
}

int write_log_file(log_writer& writer, const char* bytes, std::int32_t n) noexcept {
  if (writer.file == file_disabled) return 0;
  if (writer.file == file_unopened) {
    writer.file = open_log_file(writer);
    if (writer.file == platform::invalid_file) {
      platform::debugger_output_wide(cannot_create_message);
      writer.file = file_disabled;
      return 0;
    }
  }
  std::uint32_t count = static_cast<std::uint32_t>(n);
  return platform::write_file(writer.file, bytes, count) == count ? 1 : 0;
}

}  // namespace quorrel
