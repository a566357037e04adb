// Prints the sections as one aligned table.
#include "results_table.h"

#include <cmath>

namespace side_by_side {
namespace {

// Computes the ratios that rows carry and prints sections as aligned text. Header and rows share
// this width and the same field widths, so a change to one format needs the same change in the
// other. Ratios match the section's names by position alone.
constexpr int label_width = 62;

// Nanoseconds with a precision that suits their size.
void print_ns(std::FILE* out, double ns) {
  // Both branches fill nine characters, so the columns stay aligned whichever precision is chosen.
  if (ns < 100)
    std::fprintf(out, " %9.2f", ns);
  else
    std::fprintf(out, " %9.0f", ns);
}

}  // namespace

double ratio(const bench::rounds& row, const bench::rounds& reference) {
  return row.median() / reference.median();
}

double paired_ratio(const bench::rounds& row, const bench::rounds& reference) {
  bench::rounds ratios;
  // Surplus rounds of the longer set are ignored. Rounds 10, 30, 12 over 5, 10, 6 give 2, 3, 2,
  // and the median is 2.
  for (std::size_t i = 0; i < row.count() && i < reference.count(); ++i)
    ratios.add(row[i] / reference[i]);
  return ratios.median();
}

double speed_ratio(const bench::rounds& row, const bench::rounds& reference) {
  bench::rounds ratios;
  for (std::size_t i = 0; i < row.count() && i < reference.count(); ++i)
    ratios.add(reference[i] / row[i]);
  return ratios.median();
}

void print_table(std::FILE* out, const std::vector<table_section>& sections) {
  for (const table_section& section : sections) {
    std::fprintf(out, "\n%s\n", section.title.c_str());
    std::fprintf(out, "  %-*s %9s %9s %9s", label_width, "", "median", "min", "max");
    for (const std::string& name : section.ratio_names) std::fprintf(out, " %10s", name.c_str());
    std::fprintf(out, "\n");
    for (const table_row& row : section.rows) {
      std::fprintf(out, "  %-*s", label_width, row.label.c_str());
      print_ns(out, row.ns->median());
      print_ns(out, row.ns->best());
      print_ns(out, row.ns->worst());
      for (double r : row.ratios) {
        // no_ratio is a NaN, which equals nothing, itself included, so only isnan finds it. The
        // blank keeps the field's width for the ratios after it.
        if (std::isnan(r))
          std::fprintf(out, " %10s", "");
        else
          std::fprintf(out, " %10.2f", r);
      }
      std::fprintf(out, "\n");
    }
  }
}

}  // namespace side_by_side
