# The soak's closing verdicts, read off its minute lines: the main thread's work per frame of the last third of the
# run against the first, within 1.1 times, and the resident memory of the last third against the one before, within
# 2 %. Levels and modes differ in both, so only like is compared with like: the steady minutes (no change of level,
# no join) of each level and mode, in both windows, each a mean of its own.
# The thirds are of the minute lines the run printed: a line comes a minute after the last at the soonest, later
# while a wave of clients joins, so an hour prints fewer than 60.
# Usage: vd_soak_compare <minute lines>
# Fails where a verdict fails; a run with no level and mode steady in both windows of a pair is not judged.
vd_soak_compare() {
  local lines=$1
  awk '
    function window(from, to, m) { return m >= from && m <= to }
    # $2 the minute, $4 the level, $5 the mode, $6 "(steady):" or "(changing):"
    /^minute [0-9]+ on / && $2 + 0 > minutes { minutes = $2 + 0 }
    /^minute [0-9]+ on / && $6 == "(steady):" {
      m = $2 + 0
      key = $4 " " $5
      cpu = ""; rss = ""
      for (i = 7; i < NF; ++i) {
        if ($i == "thread" && $(i - 1) == "main") cpu = $(i + 1)
        if ($i == "resident") rss = $(i + 1)
      }
      if (cpu == "" || rss == "") next
      keys[key] = 1
      ++steady
      at[steady] = m; keyOf[steady] = key; cpuOf[steady] = cpu; rssOf[steady] = rss
    }
    # Compares window b against window a, each level and mode a mean of its own; true when every one passes.
    function judge(what, cpuNotRss, a, b, unit, limitLow, limitHigh, limitText,    key, ra, rb, ratio, judged, worst, worstKey, passed) {
      printf "like for like, %s, minutes %d-%d against %d-%d:\n", what, lo[b], hi[b], lo[a], hi[a]
      judged = 0; passed = 1; worst = 1; worstKey = ""
      for (key in keys) {
        if (!((a, key) in n) || !((b, key) in n)) continue
        ra = (cpuNotRss ? cpuSum[a, key] : rssSum[a, key]) / n[a, key]
        rb = (cpuNotRss ? cpuSum[b, key] : rssSum[b, key]) / n[b, key]
        if (ra <= 0) continue
        ratio = rb / ra
        printf "  %s: %.2f %s (%d minutes) then %.2f %s (%d minutes), %.3f times\n", key, ra, unit, n[a, key], rb, unit, n[b, key], ratio
        ++judged
        if (ratio < limitLow || ratio > limitHigh) passed = 0
        if ((ratio - 1) ^ 2 >= (worst - 1) ^ 2) { worst = ratio; worstKey = key }
      }
      if (!judged) { printf "  verdict: not judged (no level and mode steady in both)\n"; return 1 }
      printf "  verdict: %s %s (furthest %.3f times, %s)\n", passed ? "within" : "NOT within", limitText, worst, worstKey
      return passed
    }
    END {
      # The first, middle and last third.
      third = int(minutes / 3)
      if (third < 1) { print "like for like: the run is too short to judge"; exit 0 }
      lo[1] = 1; hi[1] = third
      lo[2] = minutes - 2 * third + 1; hi[2] = minutes - third
      lo[3] = minutes - third + 1; hi[3] = minutes
      for (i = 1; i <= steady; ++i)
        for (w = 1; w <= 3; ++w)
          if (window(lo[w], hi[w], at[i])) {
            n[w, keyOf[i]]++
            cpuSum[w, keyOf[i]] += cpuOf[i]
            rssSum[w, keyOf[i]] += rssOf[i]
          }
      ok = judge("main thread cpu/frame", 1, 1, 3, "ms", 0, 1.1, "1.1 times")
      ok = judge("resident memory", 0, 2, 3, "MB", 0.98, 1.02, "2 %") && ok
      exit ok ? 0 : 1
    }
  ' "$lines"
}
