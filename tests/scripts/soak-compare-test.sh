#!/usr/bin/env bash
# The soak's closing verdicts compare each level and mode with itself, in its steady minutes only: a level played
# in one window alone, or a minute with a change of level, moves no verdict; a level grown slower or bigger than the
# bounds fails it; a run with nothing alike in both windows is not judged.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/soak-compare.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One minute line as the soak prints it: minute, level, mode, steady or changing, cpu ms a frame, resident MB.
line() {
  printf 'minute %d on %s %s (%s): main thread %s ms cpu/frame, resident %s MB, per client 13200 B/s 20.0 packets/s ' "$@"
  printf '126.0 objects told 60.2 live ghosts, joined 64/64 (failed joins 0), alive 60 players 0/64 bots, failing reads 0 '
  printf 'sends 0, drops by reason none, text log 0 error 0 warning lines, console warnings none\n'
}
# A 60-minute run of two levels taking turns every 5 minutes, each steady at its own cost and size; "$@" then
# replaces single minutes ("minute level mode state cpu rss").
run() {
  local file=$1 m
  shift
  for m in $(seq 1 60); do
    if [ $(((m - 1) / 5 % 2)) = 0 ]; then line "$m" ai_sample GPM_COOP steady 6.90 63.0
    else line "$m" skirmish GPM_TDM steady 4.30 54.5; fi
  done >"$file"
  local change
  for change in "$@"; do
    set -- $change
    sed -i "/^minute $1 on /d" "$file"
    line "$@" >>"$file"
  done
}

# name | expected status | lines that differ from the steady run | a text the report must hold
cases=(
  "steady run|0||within 1.1 times"
  "the heavy level played only in the last third|0|$(for m in $(seq 1 40); do printf '%s,' "$m skirmish GPM_TDM steady 4.30 54.5"; done)|within 1.1 times (furthest 1.000"
  "an outlier in a minute of a change of level|0|45 ai_sample GPM_COOP changing 19.0 90.0|within 2 %"
  "one level's frames grown past 1.1 times in the last third|1|$(for m in 46 47 48 49 50 56 57 58 59 60; do printf '%s,' "$m skirmish GPM_TDM steady 4.80 54.5"; done)|NOT within 1.1 times"
  "one level's memory grown past 2 % in the last third|1|$(for m in 41 42 43 44 45 51 52 53 54 55; do printf '%s,' "$m ai_sample GPM_COOP steady 6.90 64.6"; done)|NOT within 2 %"
  "memory grown just inside 2 %|0|$(for m in 41 42 43 44 45 51 52 53 54 55; do printf '%s,' "$m ai_sample GPM_COOP steady 6.90 64.2"; done)|within 2 % (furthest 1.019"
  "nothing alike in the first and the last third|0|$(for m in $(seq 41 60); do printf '%s,' "$m sample GPM_CQ steady 4.2 50.0"; done)|not judged"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected changes holds <<<"$entry"
  IFS=',' read -r -a changed <<<"$changes"
  run "$work/lines" "${changed[@]}"
  vd_soak_compare "$work/lines" >"$work/said" 2>&1
  status=$?
  [ "$status" = "$expected" ] || fail "$name: status $status, not $expected: $(cat "$work/said")"
  grep -qF "$holds" "$work/said" || fail "$name: the report lacks \"$holds\": $(cat "$work/said")"
done

# The windows are the thirds of the minutes printed, whatever the run was asked for: an hour whose join waves held
# the lines back printed 54.
run "$work/lines"
vd_soak_compare "$work/lines" >"$work/said"
grep -qF "minutes 41-60 against 1-20" "$work/said" || fail "cpu windows: $(cat "$work/said")"
grep -qF "minutes 41-60 against 21-40" "$work/said" || fail "memory windows: $(cat "$work/said")"
sed -i '/^minute 5[5-9] on \|^minute 60 on /d' "$work/lines"
vd_soak_compare "$work/lines" >"$work/said"
grep -qF "minutes 37-54 against 1-18" "$work/said" || fail "cpu windows of 54 minutes: $(cat "$work/said")"
grep -qF "minutes 37-54 against 19-36" "$work/said" || fail "memory windows of 54 minutes: $(cat "$work/said")"
# Too short a run for thirds of a minute is not judged and does not fail.
sed -i '/^minute [3-9] on \|^minute [0-9][0-9] on /d' "$work/lines"
vd_soak_compare "$work/lines" >"$work/said" || fail "a run of 2 minutes failed: $(cat "$work/said")"
grep -qF "too short" "$work/said" || fail "a run of 2 minutes was judged: $(cat "$work/said")"

echo "$((2 * ${#cases[@]} + 6 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
