// A file system in memory for the tests of reading and following log files:
// files that grow, shrink, are replaced and deleted while they are open.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sources/files/file_system.h"

namespace quorrel_view::testing {

class memory_files final : public file_system {
 public:
  struct content {
    std::string bytes;
  };
  // Writes or appends to folder\name; replace makes a new file of the name.
  void write(const std::string& name, const std::string& bytes) { file(name)->bytes += bytes; }
  void truncate(const std::string& name) { file(name)->bytes.clear(); }
  void replace(const std::string& name, const std::string& bytes) {
    files_[name] = std::make_shared<content>(content{bytes});
  }
  void remove(const std::string& name) { files_.erase(name); }
  // The listing shows sizes as of the last call of this (as Windows may).
  void freeze_listed_sizes(bool frozen) { frozen_ = frozen; }
  bool fail_listing = false;

  bool list(const std::string&, std::vector<folder_entry>& entries) override {
    if (fail_listing) return false;
    entries.clear();
    for (auto& entry : files_) {
      std::uint64_t size = entry.second->bytes.size();
      if (frozen_) size = listed_[entry.first];
      listed_[entry.first] = size;
      entries.push_back({entry.first, size});
    }
    return true;
  }
  std::unique_ptr<readable_file> open(const std::string& path) override;
  bool is_folder(const std::string& path) override { return path == "logs"; }

 private:
  std::shared_ptr<content> file(const std::string& name) {
    auto& slot = files_[name];
    if (!slot) slot = std::make_shared<content>();
    return slot;
  }
  friend class open_memory_file;
  std::map<std::string, std::shared_ptr<content>> files_;
  std::map<std::string, std::uint64_t> listed_;
  bool frozen_ = false;
};

class open_memory_file final : public readable_file {
 public:
  open_memory_file(memory_files& owner, std::shared_ptr<memory_files::content> file)
      : owner_(owner), file_(std::move(file)) {}
  bool size(std::uint64_t& bytes) override {
    bytes = file_->bytes.size();
    return true;
  }
  long long read(std::uint64_t offset, char* buffer, std::size_t n) override {
    if (offset >= file_->bytes.size()) return 0;
    std::string part = file_->bytes.substr(offset, n);
    part.copy(buffer, part.size());
    return static_cast<long long>(part.size());
  }
  bool still_named(const std::string& path) override {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    auto found = owner_.files_.find(name);
    return found != owner_.files_.end() && found->second == file_;
  }

 private:
  memory_files& owner_;
  std::shared_ptr<memory_files::content> file_;
};

inline std::unique_ptr<readable_file> memory_files::open(const std::string& path) {
  std::string name = path.substr(path.find_last_of('\\') + 1);
  auto found = files_.find(name);
  if (found == files_.end()) return nullptr;
  return std::make_unique<open_memory_file>(*this, found->second);
}

}  // namespace quorrel_view::testing
