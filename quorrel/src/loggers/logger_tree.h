// The registry's ordered set of loggers: a balanced binary tree (AVL) whose
// nodes live inside the logger records, ordered by full name.
#pragma once

#include <cstddef>
#include <string_view>

#include "loggers/logger.h"

namespace quorrel {

// Names compare as unsigned bytes over the shorter length; on a tie the
// shorter name sorts first (std::string_view's order for char).
class logger_tree {
 public:
  // No balanced tree that fits into memory is taller than this: an AVL tree of
  // height 90 holds more than 2^62 nodes. Every walk keeps its path in a stack
  // of this size, never in recursion.
  static constexpr int max_height = 90;

  logger_tree() noexcept = default;
  logger_tree(const logger_tree&) = delete;
  logger_tree& operator=(const logger_tree&) = delete;

  // The logger of this name, or null.
  logger* find(std::string_view name) const noexcept;

  // Links a logger whose name is not in the tree yet; the tree does not own it.
  void insert(logger* node) noexcept;

  // Calls visit(logger*) for every logger in ascending name order. visit may
  // release the logger it is given: the walk has read its links before.
  template <class Visit>
  void for_each_in_order(Visit&& visit) const noexcept {
    logger* pending[max_height];
    int depth = 0;
    for (logger* node = root_;;) {
      for (; node != nullptr; node = node->links.left) pending[depth++] = node;
      if (depth == 0) return;
      logger* current = pending[--depth];
      node = current->links.right;
      visit(current);
    }
  }

  // Forgets every logger; releasing them is the caller's.
  void clear() noexcept {
    root_ = nullptr;
    size_ = 0;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // Height of the whole tree, 0 when empty.
  int height() const noexcept;

 private:
  logger* root_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quorrel
