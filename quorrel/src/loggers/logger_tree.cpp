// Look-up and insertion in the balanced tree of loggers. Insertion walks down
// once, keeping the links it passed in a bounded stack, then rebalances on the
// way back up with at most one single or double rotation.
#include "loggers/logger_tree.h"

namespace quorrel {
namespace {

std::int32_t height_of(const logger* node) noexcept { return node ? node->links.height : 0; }

void update_height(logger* node) noexcept {
  std::int32_t left = height_of(node->links.left), right = height_of(node->links.right);
  node->links.height = (left > right ? left : right) + 1;
}

std::int32_t balance_of(const logger* node) noexcept {
  return height_of(node->links.left) - height_of(node->links.right);
}

logger* rotate_right(logger* top) noexcept {
  logger* pivot = top->links.left;
  top->links.left = pivot->links.right;
  pivot->links.right = top;
  update_height(top);
  update_height(pivot);
  return pivot;
}

logger* rotate_left(logger* top) noexcept {
  logger* pivot = top->links.right;
  top->links.right = pivot->links.left;
  pivot->links.left = top;
  update_height(top);
  update_height(pivot);
  return pivot;
}

// Restores the balance of a subtree whose two sides differ by at most two;
// returns its new top.
logger* rebalance(logger* top) noexcept {
  update_height(top);
  std::int32_t balance = balance_of(top);
  if (balance > 1) {
    if (balance_of(top->links.left) < 0) top->links.left = rotate_left(top->links.left);
    return rotate_right(top);
  }
  if (balance < -1) {
    if (balance_of(top->links.right) > 0) top->links.right = rotate_right(top->links.right);
    return rotate_left(top);
  }
  return top;
}

}  // namespace

logger* logger_tree::find(std::string_view name) const noexcept {
  logger* node = root_;
  while (node != nullptr) {
    int order = name.compare(node->name);
    if (order == 0) return node;
    node = order < 0 ? node->links.left : node->links.right;
  }
  return nullptr;
}

void logger_tree::insert(logger* node) noexcept {
  node->links = tree_links{};
  logger** passed[max_height];
  int depth = 0;
  logger** link = &root_;
  while (*link != nullptr) {
    passed[depth++] = link;
    link = node->name.compare((*link)->name) < 0 ? &(*link)->links.left : &(*link)->links.right;
  }
  *link = node;
  ++size_;
  while (depth > 0) {
    logger** at = passed[--depth];
    std::int32_t before = (*at)->links.height;
    *at = rebalance(*at);
    if ((*at)->links.height == before) break;  // nothing above changes
  }
}

int logger_tree::height() const noexcept { return height_of(root_); }

}  // namespace quorrel
