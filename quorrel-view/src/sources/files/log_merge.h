// --file: the strings of several log files as one stream in time order.
// Each file is in order by itself; the merge takes the earliest head each
// time, by the line's own stamp. A string without a stamp (not a quorrel
// line) keeps the time of the string before it in its file, so it stays in
// its place. Equal times keep the files' order: the earlier opening first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sources/files/file_system.h"
#include "sources/files/record_splitter.h"

namespace quorrel_view {

// A moment as the fields of a stamp: year, month, day, hour, minute, second.
using stamp_time = std::array<int, 6>;

// The time of a quorrel line's stamp; false for a string that has none.
bool stamp_time_of(std::string_view text, stamp_time& time);

// The same for a parsed string.
bool stamp_time_of(const parsed_string& parsed, stamp_time& time);

struct merged_string {
  std::string_view text;  // valid until a step after one that says reading
  const parsed_string* parsed = nullptr;  // parse_debug_string(text), as long as text
  std::size_t file = 0;   // which file, in the order added
};

// What log_merge::step did.
enum class merge_step {
  string,   // handed out the next string
  reading,  // about to read: the strings handed out so far are moved next time
  end,      // every file has ended
};

class log_merge {
 public:
  // Adds a file; opened: its opening time from its name, the time of strings
  // before its first stamp. Files added earlier win ties.
  void add(std::unique_ptr<readable_file> file, const stamp_time& opened);

  // The next string of all the files, in steps: the texts of the strings
  // handed out stay where they are until a step after one that says reading,
  // so a caller can write them from there. A failed read ends that file
  // there; failed() says so.
  merge_step step(merged_string& string);

  bool failed(std::size_t file) const { return inputs_[file].failed; }

 private:
  struct input {
    std::unique_ptr<readable_file> file;
    record_splitter splitter;
    std::uint64_t read_at = 0;
    bool ended = false;   // every byte read
    bool failed = false;
    bool read_due = false;  // its next step reads first
    bool has_head = false;
    file_record head;  // points into the splitter's bytes
    stamp_time time{};
  };
  enum class advanced { head, needs_bytes, ended };
  advanced advance(input& in);
  void read(input& in);
  bool started_ = false;
  std::size_t last_ = 0;  // the input whose head was handed out last
  std::vector<input> inputs_;
};

}  // namespace quorrel_view
