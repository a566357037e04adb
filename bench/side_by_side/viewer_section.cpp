// The viewer: the flood host's lines through quorrel-view, beside the least
// that a viewer can do, in both of its modes. Each row is one way to run the
// flood host; extra quorrel-view arguments (--viewer-variant) add a row in each
// mode, judged against quorrel-view without them.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "line_text.h"
#include "measure.h"
#include "results_table.h"
#include "section.h"
#include "viewer_runs.h"

namespace side_by_side {
namespace {

// Turns each way of running the flood host into a table row, measures the rows in turn and judges
// quorrel-view against the bare loops and its variants against plain quorrel-view. The rows are
// built first and then registered as contenders whose callbacks write back into them, so the list
// of rows must not change after that. A failed run ends the section with false before the table;
// lost lines only bring a warning there and fail the goals they touch. Last come the runs against
// a collector that resets connections, with goals of their own.
constexpr int round_count = 15;

// What to run and what came of it. run gives one round; measured and least_received are filled in
// once the row is registered as a contender.
struct viewer_row {
  std::string label;
  viewer_mode mode;
  std::function<viewer_outcome()> run;
  bool is_baseline = false;
  bool is_plain_view = false;  // quorrel-view without extra arguments
  contender* measured = nullptr;
  // Stays at -1 until the first round has been run.
  long least_received = -1;  // over the rounds
};

// Cuts each wide character down to a char, which is right for ASCII text only.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Puts the baseline, plain quorrel-view and then the variants in each mode, after one row with no
// viewer: two variants make 1 + 2 * 4 = 9 rows. The callbacks hold setup by reference, so it must
// outlive the rows; mode and variant are copied, as they change with the loops.
std::vector<viewer_row> make_rows(const viewer_setup& setup,
                                  const std::vector<std::wstring>& variants) {
  std::vector<viewer_row> rows;
  rows.push_back({"no viewer: OutputDebugStringA finds none", viewer_mode::none,
                  [&setup] { return run_without_viewer(setup); }});
  for (viewer_mode mode : {viewer_mode::debuggee, viewer_mode::listen}) {
    bool debuggee = mode == viewer_mode::debuggee;
    std::string suffix = debuggee ? " -- flood host" : " --listen";
    if (debuggee)
      rows.push_back({"baseline: bare debug-event loop, buffered file", mode,
                      [&setup] { return run_bare_debug_loop(setup); }, true});
    else
      rows.push_back({"baseline: bare DBWIN monitor, buffered file", mode,
                      [&setup] { return run_bare_monitor(setup); }, true});
    rows.push_back({"quorrel-view" + suffix, mode,
                    [&setup, mode] { return run_quorrel_view(setup, mode, L""); }, false, true});
    for (const std::wstring& variant : variants)
      rows.push_back({"quorrel-view " + narrow(variant) + suffix, mode,
                      [&setup, mode, variant] { return run_quorrel_view(setup, mode, variant); }});
  }
  return rows;
}

// Null for the row with no viewer, whose mode has neither a baseline nor a plain view.
const viewer_row* find_row(const std::vector<viewer_row>& rows, viewer_mode mode, bool baseline) {
  for (const viewer_row& row : rows)
    if (row.mode == mode && (baseline ? row.is_baseline : row.is_plain_view)) return &row;
  return nullptr;
}

}  // namespace

bool run_viewer_section(const bench_context& context, goal_list& goals) {
  std::wstring viewer_folder = context.directory + L"\\viewer";
  CreateDirectoryW(viewer_folder.c_str(), nullptr);
  std::wstring program_folder = context.program.substr(0, context.program.rfind(L'\\'));
  viewer_setup setup{context.program, program_folder + L"\\quorrel-view.exe", viewer_folder,
                     context.viewer_lines};
  // Looked for before any row is run, as half of the comparison depends on it.
  if (GetFileAttributesW(setup.viewer.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("quorrel-view.exe is missing beside this program\n");
    return false;
  }
  // From here on the vector must not grow or be reordered: the callbacks below keep references to
  // its elements.
  std::vector<viewer_row> rows = make_rows(setup, context.viewer_variants);
  contender_list list;
  for (viewer_row& row : rows)
    row.measured = list.add(row.label, [&row, &setup] {
      // Keeps the worst count, so one round with losses marks the whole row: 1000, 990 and 1000
      // lines leave 990.
      viewer_outcome outcome = row.run();
      if (row.least_received < 0 || outcome.received < row.least_received)
        row.least_received = outcome.received;
      return outcome.ns_per_line;
    });
  warm_up(list.order());
  run_interleaved(list.order(), round_count);

  bool whole = true;
  for (const viewer_row& row : rows) {
    // A failed run hands back a negative time. The loop goes on after one, so that all failed rows
    // are named before the section gives up.
    if (row.measured->ns.best() < 0) {
      std::printf("warning: a run of \"%s\" failed\n", row.label.c_str());
      whole = false;
    } else if (row.least_received < setup.lines) {
      std::printf("warning: \"%s\" lost lines: %ld of %ld arrived in its worst round\n",
                  row.label.c_str(), row.least_received, setup.lines);
    }
  }
  if (!whole) return false;

  table_section table{"The viewer: ns per line of a writer of " + std::to_string(setup.lines) +
                          " lines to the debugger channel (" + std::to_string(round_count) +
                          " rounds, each a new process)",
                      {"/ bare", "/ q-view"}};
  for (const viewer_row& row : rows) {
    // Looked up by the row's own mode, so a debuggee row is never set against a listen baseline.
    const viewer_row* bare = find_row(rows, row.mode, true);
    const viewer_row* plain = find_row(rows, row.mode, false);
    table.rows.push_back(
        {row.label, &row.measured->ns,
         {bare != nullptr ? paired_ratio(row.measured->ns, bare->measured->ns) : no_ratio,
          plain != nullptr ? paired_ratio(row.measured->ns, plain->measured->ns) : no_ratio}});
  }
  print_table(stdout, {table});
  std::printf("  the writer: this program started again (--flood), quorrel.dll's debugger "
              "channel alone, the one line;\n  a debuggee waits for its debugger at each line, "
              "a writer for the monitor to free the buffer.\n  ratios: the median of each "
              "round's own ratio (runs of one round are seconds apart).\n");

  // A row that lost lines did less work than its rival, so their times are not compared and the
  // goal is recorded as lost. The aim is cut to four characters for display: 1.1 prints as
  // 1.100000 and becomes 1.10.
  auto judge = [&](const std::string& what, const viewer_row& row, const viewer_row& against,
                   double aim) {
    if (row.least_received < setup.lines || against.least_received < setup.lines)
      goals.add(what, "lost", "<= " + std::to_string(aim).substr(0, 4), false);
    else
      goals.at_most(what, paired_ratio(row.measured->ns, against.measured->ns), aim);
  };
  for (viewer_mode mode : {viewer_mode::debuggee, viewer_mode::listen}) {
    // Both lookups succeed, because make_rows adds a baseline and a plain view in each of these
    // two modes.
    const viewer_row& bare = *find_row(rows, mode, true);
    const viewer_row& plain = *find_row(rows, mode, false);
    judge(mode == viewer_mode::debuggee
              ? "quorrel-view / the bare debug-event loop, debuggee mode"
              : "quorrel-view / the bare DBWIN monitor, listen mode",
          plain, bare, 1.1);
    // Variants are judged in listen mode only; their debuggee rows appear in the table without a
    // goal.
    if (mode != viewer_mode::listen) continue;
    for (const viewer_row& row : rows)
      if (row.mode == mode && !row.is_baseline && !row.is_plain_view)
        // RELP waits for an answer to each string: a little more is allowed.
        judge(row.label + " / quorrel-view --listen", row, plain,
              row.label.find("relp://") != std::string::npos ? 1.3 : 1.2);
  }

  // A collector that resets each connection at once: the back-off, not a loop.
  for (const wchar_t* scheme : {L"tcp", L"relp"}) {
    // Runs on its own, outside the interleaved rounds, once for each scheme.
    reconnect_outcome outcome = run_against_resetting_collector(setup, scheme);
    std::string name = "quorrel-view --forward " + narrow(scheme) +
                       ":// to a collector that resets at once, listen mode";
    // A failed run leaves -1 here. The test also keeps zero out of the divisions below, and the
    // next scheme still gets its turn.
    if (outcome.seconds <= 0) {
      std::printf("%s: the run failed\n", name.c_str());
      goals.add(name + ": reconnections per second", "failed", "<= 10", false);
      continue;
    }
    // For 20 connections in 5 s this is 4 a second, within the limit of 10.
    double per_second = static_cast<double>(outcome.connections) / outcome.seconds;
    double cpu = outcome.cpu_seconds / outcome.seconds;
    std::printf("%s: %ld connections in %.1f s (%.2f a second), viewer CPU %.2f %% of one\n",
                name.c_str(), outcome.connections, outcome.seconds, per_second, cpu * 100);
    goals.at_most(name + ": reconnections per second", per_second, 10);
    // Given in percent: 0.05 s of processor time in 5 s are a share of 0.01, or 1, which just
    // meets the goal.
    goals.at_most(name + ": viewer CPU, % of one", cpu * 100, 1);
  }
  return true;
}

}  // namespace side_by_side
