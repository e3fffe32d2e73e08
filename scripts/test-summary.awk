#!/usr/bin/awk -f
# SPDX-License-Identifier: MIT
# Summarises a verbose ctest log (ctest -V): per test program the numbers of
# passed, failed and skipped tests, then every failed test with everything it
# printed. Variables: preset, seconds, logfile.

# "12: Test command: /path/app_tests "--gtest_filter=..." ...": the program is
# the one the filter belongs to (under an emulator, its argument).
function program(command, tokens, n, i, name) {
  n = split(command, tokens, " ")
  name = tokens[3]
  for (i = 4; i <= n; i++) {
    if (tokens[i] ~ /^"?--gtest_filter=/)
      break
    name = tokens[i]
  }
  gsub(/"/, "", name)
  sub(/.*\//, "", name)
  sub(/\.exe$/, "", name)
  return name
}

/^[0-9]+: / {
  id = $1
  sub(/:$/, "", id)
  line = substr($0, length(id) + 3)
  if (line ~ /^Test command: /)
    prog[id] = program(line)
  output[id] = output[id] line "\n"
  next
}

# "  3/120 Test   #3: Suite.Name ..........   Passed    0.01 sec"; a test
# tried again (ctest --repeat until-pass) reports its last try without the
# "3/120": "        Test   #3: Suite.Name ....   Passed    0.01 sec"
/^ *([0-9]+\/[0-9]+ )?Test +#[0-9]+: / {
  id = $0
  sub(/^[^#]*#/, "", id)
  sub(/:.*/, "", id)
  rest = $0
  sub(/^[^#]*#[0-9]+: /, "", rest)
  # The dots run to the result; a parameterised test's name carries a
  # "# GetParam() = ..." note before them.
  if (!match(rest, /\.+ *(Passed|\*\*\*|Not Run|Skipped)/))
    next
  result = substr(rest, RSTART)
  name = substr(rest, 1, RSTART - 1)
  sub(/^\.+ */, "", result)
  sub(/ +[0-9.]+ sec$/, "", result)
  sub(/ +#.*$/, "", name)
  sub(/ +$/, "", name)
  # A test tried again (ctest --repeat until-pass) counts by its last try.
  if (!(id in results))
    ids[++nids] = id
  else if (!(id in firsttry))
    firsttry[id] = results[id]
  results[id] = result
  names[id] = name
}

END {
  for (k = 1; k <= nids; k++) {
    id = ids[k]
    result = results[id]
    p = (id in prog) ? prog[id] : "other"
    programs[p] = 1
    total++
    if (result ~ /^Passed/) {
      passed[p]++
    } else if (result ~ /Skipped|Disabled/) {
      skipped[p]++
    } else {
      failed[p]++
      failures[++nfail] = id
      failname[id] = names[id]
      failresult[id] = result
    }
  }
  printf "== tests of preset %s: %d run in %d s\n", preset, total, seconds
  n = 0
  for (p in programs)
    order[++n] = p
  for (i = 2; i <= n; i++)
    for (j = i; j > 1 && order[j - 1] > order[j]; j--) {
      t = order[j]; order[j] = order[j - 1]; order[j - 1] = t
    }
  for (i = 1; i <= n; i++) {
    p = order[i]
    line = sprintf("  %-20s %4d passed", p, passed[p])
    if (failed[p])
      line = line sprintf(", %d FAILED", failed[p])
    if (skipped[p])
      line = line sprintf(", %d skipped", skipped[p])
    print line
    all_passed += passed[p]; all_failed += failed[p]; all_skipped += skipped[p]
  }
  for (k = 1; k <= nfail; k++) {
    id = failures[k]
    printf "\n== FAILED: %s (%s)\n%s", failname[id], failresult[id], output[id]
  }
  # Passed only on a later try: counted as passed, but not hidden.
  for (k = 1; k <= nids; k++) {
    id = ids[k]
    if ((id in firsttry) && results[id] ~ /^Passed/)
      printf "== passed on a later try: %s (first try: %s)\n", names[id], firsttry[id]
  }
  printf "\n== %d passed, %d failed, %d skipped (full log: %s)\n", all_passed, all_failed, all_skipped, logfile
}
