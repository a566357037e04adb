// Fuzzes zov_get_logger with a sequence of names of any bytes, between which
// thresholds change and allocations fail, against a model of the registry.
//
// Input: records, each up to a NUL. A record that starts with the byte 0x01 is
// an order: "\x01s" sets a threshold (the next bytes pick a logger, '*' the
// root and any other byte one of those made so far, a selector, '0', '1', '2'
// the outputs and other bytes other selectors, and a value); "\x01f" makes the
// 1st to 4th allocation of the next name fail; "\x01n" asks for the null
// name. Any other record is a name, all its bytes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "loggers/logger.h"
#include "loggers/logger_registry.h"
#include "quorrel.h"
#include "registry_invariant_failure.h"

namespace {

using namespace quorrel::fuzz;

struct thresholds {
  int debugger, console, file;
};

thresholds read_thresholds(logger* target) {
  thresholds t{};
  zov_get_logger_level(target, ZOV_OUTPUT_DEBUGGER, &t.debugger);
  zov_get_logger_level(target, ZOV_OUTPUT_CONSOLE, &t.console);
  zov_get_logger_level(target, ZOV_OUTPUT_FILE, &t.file);
  return t;
}

bool operator==(const thresholds& a, const thresholds& b) {
  return a.debugger == b.debugger && a.console == b.console && a.file == b.file;
}

// What the registry should hold: each name with its logger and its thresholds.
struct model_entry {
  logger* made;
  thresholds now;
};

class registry_model {
 public:
  explicit registry_model(logger* root) : root_(root), root_now_(read_thresholds(root)) {}

  // The nearest existing ancestor of a name that is not there yet: the longest
  // prefix cut before a dot that is not at the first byte; else the root.
  const thresholds& ancestor_thresholds(const std::string& name) const {
    for (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0;
         dot = name.rfind('.', dot - 1)) {
      auto it = entries_.find(name.substr(0, dot));
      if (it != entries_.end()) return it->second.now;
    }
    return root_now_;
  }

  // Checks one zov_get_logger call's result, and records what it made. When
  // an allocation failed, the result is null and the missing ancestors made
  // before the failure stay, shortest first.
  void asked(const std::string& name, logger* got, bool allocation_failed = false) {
    if (name.empty()) {
      require(got == root_, "the empty name did not give the root logger");
      return;
    }
    if (allocation_failed) {
      require(got == nullptr, "a logger despite a failed allocation");
      require(entries_.count(name) == 0, "an allocation failed for an existing name");
      const auto& loggers = quorrel::get_logger_registry().loggers;
      thresholds inherited = ancestor_thresholds(name);
      bool made = true;
      for (auto dot = name.find('.', 1); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        std::string prefix = name.substr(0, dot);
        if (entries_.count(prefix) != 0) continue;
        logger* found = loggers.find(prefix);
        require(made || found == nullptr, "ancestors were not made shortest first");
        made = found != nullptr;
        if (made) entries_[prefix] = {found, inherited};
      }
      require(loggers.find(name) == nullptr, "a logger was inserted despite a failure");
      return;
    }
    require(got != nullptr, "no logger for a name");
    require(got->name == name, "a logger carries another name");
    auto it = entries_.find(name);
    if (it != entries_.end()) {
      require(got == it->second.made, "the same name gave another logger");
      return;
    }
    // The name and every missing ancestor start from the nearest existing one.
    thresholds inherited = ancestor_thresholds(name);
    for (auto dot = name.find('.', 1); dot != std::string::npos; dot = name.find('.', dot + 1)) {
      std::string prefix = name.substr(0, dot);
      if (entries_.count(prefix) == 0)
        entries_[prefix] = {quorrel::get_logger_registry().loggers.find(prefix), inherited};
    }
    entries_[name] = {got, inherited};
  }

  // A threshold of the root ('*') or of the logger index-th in name order.
  void set(std::uint8_t index, int output, int value) {
    logger* target = root_;
    thresholds* now = &root_now_;
    if (index != '*' && !entries_.empty()) {
      auto it = entries_.begin();
      std::advance(it, index % entries_.size());
      target = it->second.made;
      now = &it->second.now;
    }
    zov_set_logger_level(target, output, value);
    if (output == ZOV_OUTPUT_DEBUGGER) now->debugger = value;
    if (output == ZOV_OUTPUT_CONSOLE) now->console = value;
    if (output == ZOV_OUTPUT_FILE) now->file = value;
  }

  // Everything the registry holds is in the model, as the model has it.
  void check_registry() const {
    std::string failure = quorrel::unit::registry_invariant_failure();
    require(failure.empty(), failure);
    const auto& loggers = quorrel::get_logger_registry().loggers;
    require(loggers.size() == entries_.size(), "the registry holds other names than were asked");
    require(read_thresholds(root_) == root_now_, "the root's thresholds changed");
    for (const auto& [name, entry] : entries_) {
      require(entry.made != nullptr && loggers.find(name) == entry.made, "an ancestor is missing");
      require(read_thresholds(entry.made) == entry.now,
              "thresholds not copied at creation or changed since");
    }
  }

 private:
  logger* root_;
  thresholds root_now_;
  std::map<std::string, model_entry> entries_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  simulated_load load([](tp::state_t&) {});
  registry_model model(zov_get_logger(nullptr));
  byte_reader in(data, size);
  long failing_allocation = 0;
  while (!in.empty()) {
    std::string record = in.until_nul();
    if (record.size() >= 2 && record[0] == '\x01') {
      byte_reader args(reinterpret_cast<const std::uint8_t*>(record.data()) + 2, record.size() - 2);
      if (record[1] == 's') {
        std::uint8_t index = args.byte();
        int output = static_cast<std::int8_t>(args.byte()) - '0';
        model.set(index, output, take_level(args));
      } else if (record[1] == 'f') {
        failing_allocation = 1 + args.byte() % 4;
      } else if (record[1] == 'n') {
        model.asked("", zov_get_logger(nullptr));
      }
    } else {
      tp::fail_allocation(failing_allocation);
      logger* got = zov_get_logger(record.c_str());
      bool failed = tp::allocation_failure_fired();
      tp::fail_allocation(0);
      failing_allocation = 0;
      model.asked(record, got, failed);
    }
    require(tp::lock_entries_held() == 0, "a lock entry was left held");
    model.check_registry();
  }
  return 0;
}
