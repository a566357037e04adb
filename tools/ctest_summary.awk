# Condenses a ctest run to what fits a terminal: the totals, then per test
# program how many of its tests passed, were skipped or failed, then each
# skipped test with the reason its output gives, and each failed test with its
# whole output. Input: ctest's standard output, then the run's LastTest.log.
# Exits with 2 when ctest reported no test at all.

# ctest's standard output: " 12/233 Test  #12: name ......   Passed    0.07 sec"
FNR == NR {
  if (match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /)) {
    head = substr($0, 1, RLENGTH)
    rest = substr($0, RLENGTH + 1)
    sub(/^.*#/, "", head)
    name = rest
    sub(/ .*/, "", name)
    # A parameterised test's name is followed by "# GetParam() = ...".
    status = match(rest, /\.\.+ *(Passed|\*\*\*|Not Run)/) ? substr(rest, RSTART) : rest
    sub(/^\.+ */, "", status)
    sub(/ +[0-9.]+ sec$/, "", status)
    sub(/^\*\*\*/, "", status)
    number[name] = head + 0
    if (status == "Passed") state[name] = "passed"
    else if (status == "Skipped" || status ~ /Disabled/) state[name] = "skipped"
    else state[name] = "failed"
    verdict[name] = status
  }
  next
}

# LastTest.log: for each test its command and its output.
in_output && $0 != "<end of output>" { output[current] = output[current] $0 "\n"; next }
in_output { in_output = 0; next }
/^[0-9]+\/[0-9]+ Test: / { current = $3; next }
/^Command: "/ {
  program = $2
  gsub(/"/, "", program)
  sub(/.*\//, "", program)
  if ($0 ~ /--gtest_filter=/) group[current] = program
  next
}
/^Output:$/ { getline; in_output = 1; output[current] = ""; next }

# The reason a skipped GoogleTest test gives: the lines after "file:line: Skipped".
function skip_reason(text,    lines, n, i, reason, taking) {
  n = split(text, lines, "\n")
  reason = ""
  taking = 0
  for (i = 1; i <= n; i++) {
    if (lines[i] ~ /^\[  SKIPPED \]/) break
    if (taking && lines[i] != "") reason = reason "    " lines[i] "\n"
    if (lines[i] ~ /: Skipped$/) taking = 1
  }
  return reason == "" ? "    (its output gives no reason)\n" : reason
}

# Sorts keys[1..n] by rank[key], ascending (insertion sort: the lists are short).
function sort_by(keys, n, rank,    i, j, key) {
  for (i = 2; i <= n; i++) {
    key = keys[i]
    for (j = i - 1; j >= 1 && rank[keys[j]] > rank[key]; j--) keys[j + 1] = keys[j]
    keys[j + 1] = key
  }
}

END {
  total = 0
  groups = 0
  for (name in state) {
    total++
    counted[state[name]]++
    g = name in group ? group[name] : name
    if (!(name in group)) sub(/\..*/, "", g)
    tests_of[g, state[name]]++
    # The tests of one program often share their name's first word (win32.*).
    word = name
    sub(/\..*/, "", word)
    if (!(g in first)) shared_word[g] = word
    else if (shared_word[g] != word) shared_word[g] = ""
    if (!(g in first)) group_list[++groups] = g
    if (!(g in first) || number[name] < first[g]) first[g] = number[name]
    if (state[name] != "passed") listed[++unpassed] = name
  }
  if (total == 0) exit 2
  printf "%d passed", counted["passed"]
  if (counted["skipped"]) printf ", %d skipped", counted["skipped"]
  if (counted["failed"]) printf ", %d FAILED", counted["failed"]
  printf "\n"
  # One row per test program, in the order of the tests' numbers.
  sort_by(group_list, groups, first)
  for (i = 1; i <= groups; i++) {
    g = group_list[i]
    label = shared_word[g] != "" && shared_word[g] != g ? g " (" shared_word[g] ".*)" : g
    printf "  %-28s %4d passed", label, tests_of[g, "passed"]
    if (tests_of[g, "skipped"]) printf ", %d skipped", tests_of[g, "skipped"]
    if (tests_of[g, "failed"]) printf ", %d FAILED", tests_of[g, "failed"]
    printf "\n"
  }
  # Then the skipped tests with their reasons, and the failed ones in full.
  sort_by(listed, unpassed, number)
  for (i = 1; i <= unpassed; i++)
    if (state[listed[i]] == "skipped")
      printf "skipped: %s\n%s", listed[i], skip_reason(output[listed[i]])
  for (i = 1; i <= unpassed; i++)
    if (state[listed[i]] == "failed")
      printf "\nFAILED (%s): %s\n%s", verdict[listed[i]], listed[i], output[listed[i]]
}
