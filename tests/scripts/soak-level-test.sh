#!/usr/bin/env bash
# The soak's copy of the AI level takes its bot count where the level's own script sets it, the shipped level left
# as it is; a level whose script sets no count is refused, nothing staged.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/soak-level.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The shipped AI level's script, beside a file of the level that is not the AI's.
shipped=$top/data/vd2740/levels/ai_sample/objects/ai/ai.con
level=$work/level
mkdir -p "$level/objects/ai"
cp "$shipped" "$level/objects/ai/ai.con"
echo "rem not the AI's" >"$level/init.con"
shippedCount=$(grep -c '^aiSettings\.setMaxNBots ' "$shipped")
[ "$shippedCount" = 1 ] || fail "the shipped level sets its bot count $shippedCount times, not once"

for bots in 0 16 64; do
  to=$work/stage-$bots
  if ! vd_stage_level_bots "$level" "$to" "$bots" 2>"$work/said"; then
    fail "$bots bots: refused: $(cat "$work/said")"
    continue
  fi
  # Only the count's line differs, and it is the soak's.
  changed=$(diff "$level/objects/ai/ai.con" "$to/objects/ai/ai.con" | grep '^>')
  [ "$changed" = "> aiSettings.setMaxNBots $bots" ] || fail "$bots bots: the script changed by: $changed"
  [ "$(grep -c '^aiSettings\.setMaxNBots ' "$to/objects/ai/ai.con")" = 1 ] || fail "$bots bots: not one count"
  cmp -s "$level/init.con" "$to/init.con" || fail "$bots bots: the level's other files were not staged"
  cmp -s "$shipped" "$level/objects/ai/ai.con" || fail "$bots bots: the level staged from was changed"
done

# A count only mentioned in a remark is no count; nor is a level without the AI's script.
mkdir -p "$work/remarked/objects/ai" "$work/noai"
echo "rem aiSettings.setMaxNBots 8" >"$work/remarked/objects/ai/ai.con"
for from in remarked noai; do
  if vd_stage_level_bots "$work/$from" "$work/staged-$from" 64 2>/dev/null; then fail "$from: staged"; fi
  [ -e "$work/staged-$from" ] && fail "$from: left a stage"
done

[ $failures -eq 0 ] && echo "the soak's level staging holds"
exit $((failures > 0))
