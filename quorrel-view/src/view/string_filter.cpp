// The viewer's filters: level, logger prefix, text, quorrel lines only.
#include "view/string_filter.h"

namespace quorrel_view {

bool logger_under(std::string_view logger, std::string_view prefix) {
  if (logger.size() < prefix.size() || logger.substr(0, prefix.size()) != prefix) return false;
  return logger.size() == prefix.size() || logger[prefix.size()] == '.';
}

bool filters_any(const filter_options& filter) {
  return filter.max_level != 0 || !filter.logger_prefixes.empty() || !filter.grep.empty() ||
         filter.only_quorrel;
}

bool admits(const filter_options& filter, const parsed_string& parsed) {
  for (const std::string& text : filter.grep) {
    if (parsed.text.find(text) == std::string_view::npos) return false;
  }
  if (!parsed.is_quorrel) return !filter.only_quorrel;

  if (filter.max_level != 0) {
    bool passes = parsed.level == unknown_level ? filter.max_level >= debug_level
                                                : parsed.level <= filter.max_level;
    if (!passes) return false;
  }
  if (filter.logger_prefixes.empty()) return true;
  for (const std::string& prefix : filter.logger_prefixes) {
    if (logger_under(parsed.logger, prefix)) return true;
  }
  return false;
}

}  // namespace quorrel_view
