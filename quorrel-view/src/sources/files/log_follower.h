// --follow: the decisions of following a folder of log files, like tail -F,
// over the file_system interface, so that they are tested natively.
//
// Every quorrel log of the folder is followed (or, for one file, that file
// and its program's later files): what is there, then what is written. Each
// program's newest file is held open and read whenever the caller polls;
// an older file is opened again only when the folder lists it larger than
// what was read (a second instance of the program still writes to it). A
// program that starts again opens a new file: the old one is read to its end
// and its last bytes, when they lack a CR LF, are shown cut. A file that
// shrinks was truncated and is read again from its start; one that is
// replaced is read to its end and the new one from its start; one that is
// deleted is read to its end through the handle held and forgotten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sources/files/file_system.h"
#include "sources/files/log_file_name.h"
#include "sources/files/log_merge.h"
#include "sources/files/record_splitter.h"

namespace quorrel_view {

struct follow_target {
  std::string folder;     // the folder watched
  std::string only_file;  // a file's name to follow it alone (and its program's later files)
  bool from_end = false;  // --new: files there at the start count from their end
};

struct followed_string {
  std::string_view text;     // with its CR LF, when it has one
  const std::string* file;   // the file's name in the folder
  const std::string* program;  // from the file's name (program_of_file)
  std::uint64_t end;         // offset just after the string in its file
  const parsed_string* parsed;  // parse_debug_string(text), valid as long as text
};

class followed_string_sink {
 public:
  virtual ~followed_string_sink() = default;
  virtual void take(const followed_string& string) = 0;
  // A file is read from offset on: newly seen, or anew after it was
  // truncated or replaced.
  virtual void started(const std::string& /*file*/, std::uint64_t /*offset*/) {}
  // A file is gone from the folder and no longer followed.
  virtual void forgotten(const std::string& /*file*/) {}
};

class log_follower {
 public:
  log_follower(file_system& files, follow_target target)
      : files_(files), target_(std::move(target)) {}

  // Where a file known from an earlier run goes on (its name in the folder):
  // from offset, or from its start when it is now shorter. Before the first poll.
  void resume_at(const std::string& name, std::uint64_t offset) { resume_[name] = offset; }

  // One round. With look, the folder is listed first: new, replaced, gone
  // files and programs started again. Then each file held is read for what
  // is new, at most budget bytes in all; every whole string goes to sink.
  // Returns true when bytes were read (more may wait if the budget ran out).
  // False from look when the folder cannot be listed: nothing changes then.
  bool poll(bool look, followed_string_sink& sink, std::size_t budget);

  // The folder could not be listed at the last look.
  bool folder_missing() const { return folder_missing_; }
  // Programs whose files were seen so far.
  std::size_t programs_seen() const { return programs_.size(); }
  // The files followed now, by name.
  std::vector<std::string> files() const;

 private:
  struct tracked {
    std::string program;
    stamp_time opened{};
    bool is_log = false;
    std::uint64_t listed = 0;
    record_splitter splitter;
    std::unique_ptr<readable_file> handle;
  };
  void look(followed_string_sink& sink);
  bool wanted(const std::string& name, log_file_name& parsed) const;
  std::uint64_t start_offset(const std::string& name, std::uint64_t size);
  bool read_new(const std::string& name, tracked& file, followed_string_sink& sink,
                std::size_t& budget);
  void finish(const std::string& name, tracked& file, followed_string_sink& sink);
  void emit(const std::string& name, const tracked& file, const file_record& record,
            followed_string_sink& sink);

  file_system& files_;
  follow_target target_;
  std::map<std::string, std::uint64_t> resume_;
  std::map<std::string, tracked> tracked_;
  std::map<std::string, bool> programs_;
  bool looked_ = false;
  bool folder_missing_ = false;
};

}  // namespace quorrel_view
