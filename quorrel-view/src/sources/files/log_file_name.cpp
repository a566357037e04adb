// Reading quorrel's log file names back.
#include "sources/files/log_file_name.h"

#include "line/decimal_text.h"

namespace quorrel_view {
namespace {

bool ends_with_log(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view end = name.substr(name.size() - 4);
  return end[0] == '.' && (end[1] | 0x20) == 'l' && (end[2] | 0x20) == 'o' &&
         (end[3] | 0x20) == 'g';
}

}  // namespace

std::string_view file_name_of(std::string_view path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string program_of_file(std::string_view file_name) {
  log_file_name name;
  if (read_log_file_name(file_name, name)) return name.program;
  std::size_t dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot));
}

bool read_log_file_name(std::string_view file_name, log_file_name& name) {
  if (!ends_with_log(file_name)) return false;
  std::string_view rest = file_name.substr(0, file_name.size() - 4);
  // "_hhmmss", then "_YYYY...MMDD"; the program is what comes before.
  if (rest.size() < 7 || rest[rest.size() - 7] != '_') return false;
  std::string_view time = rest.substr(rest.size() - 6);
  rest.remove_suffix(7);
  std::size_t underscore = rest.rfind('_');
  if (underscore == std::string_view::npos) return false;
  std::string_view date = rest.substr(underscore + 1);
  // Nine digits of year at most: the number must fit an int.
  if (!all_digits(time) || !all_digits(date) || date.size() < 8 || date.size() > 13) return false;
  std::size_t year_digits = date.size() - 4;
  name.program = std::string(rest.substr(0, underscore));
  name.opened = {number_of(date.substr(0, year_digits)), number_of(date.substr(year_digits, 2)),
                 number_of(date.substr(year_digits + 2, 2)), number_of(time.substr(0, 2)),
                 number_of(time.substr(2, 2)), number_of(time.substr(4, 2))};
  return true;
}

}  // namespace quorrel_view
