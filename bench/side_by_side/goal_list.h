// The goals set for the library, each with the figure of this run: printed as
// one table at the end, in the order the sections added them.
#pragma once

#include <string>
#include <vector>

namespace side_by_side {

class goal_list {
 public:
  // A ratio with an upper bound.
  void at_most(std::string row, double now, double aim);
  // A ratio with a lower bound.
  void at_least(std::string row, double now, double aim);
  // Any other goal: its figure and its aim as text, and whether it is met.
  void add(std::string row, std::string now, std::string aim, bool met);
  // A goal that this run could not measure, with the reason.
  void unmeasured(std::string row, std::string aim, std::string why);

  void print() const;

 private:
  struct goal {
    std::string row, now, aim, verdict;
  };
  std::vector<goal> goals_;
};

}  // namespace side_by_side
