// The goals table.
#include "goal_list.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace side_by_side {
namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, std::isnan(value) ? "n/a" : "%.2f", value);
  return text;
}

}  // namespace

void goal_list::at_most(std::string row, double now, double aim) {
  add(std::move(row), number(now), "<= " + number(aim), now <= aim);
}

void goal_list::at_least(std::string row, double now, double aim) {
  add(std::move(row), number(now), ">= " + number(aim), now >= aim);
}

void goal_list::add(std::string row, std::string now, std::string aim, bool met) {
  goals_.push_back({std::move(row), std::move(now), std::move(aim), met ? "met" : "not yet"});
}

void goal_list::unmeasured(std::string row, std::string aim, std::string why) {
  goals_.push_back({std::move(row), "-", std::move(aim), "not measured: " + why});
}

// With no goals added, even the heading is left out.
void goal_list::print() const {
  if (goals_.empty()) return;
  std::printf("\nGoals\n  %-88s %7s %8s\n", "", "now", "goal");
  for (const goal& g : goals_)
    std::printf("  %-88s %7s %8s  %s\n", g.row.c_str(), g.now.c_str(), g.aim.c_str(),
                g.verdict.c_str());
}

}  // namespace side_by_side
