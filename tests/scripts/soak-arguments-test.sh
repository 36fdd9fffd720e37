#!/usr/bin/env bash
# scripts/soak refuses counts outside its bounds, and anything that is not a plain count, before it builds or
# starts anything: each case must end with status 2 and the usage line, and leave no install behind.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# the arguments, as one line split on blanks
cases=(
  '0'            # no clients
  '65'           # more clients than the server's 64
  '16 65'        # more bots than the fill makes
  '16 16 0'      # no minutes
  '16 16 601'    # past the longest run
  '16 -1 5'      # a sign
  '5x'           # not a count
  '16 16 5 9'    # a fourth argument
  ''             # an empty argument, not taken for the default
)
for line in "${cases[@]}"; do
  if [ -z "$line" ]; then args=(""); else read -r -a args <<<"$line"; fi
  # Bounded: a count let through would go on to configure and build a tree.
  out=$(VD_BUILD_DIR="$work/tree" timeout 20 "$top/scripts/soak" "${args[@]}" 2>&1)
  status=$?
  if [ $status -ne 2 ] || [[ $out != usage:* ]]; then
    echo "FAIL: scripts/soak ${args[*]@Q}: status $status, said: $out"
    failures=$((failures + 1))
  fi
  if [ -e "$work/tree" ]; then
    echo "FAIL: scripts/soak ${args[*]@Q} made a tree"
    failures=$((failures + 1))
    rm -rf "$work/tree"
  fi
done
[ $failures -eq 0 ] && echo "all ${#cases[@]} refusals hold"
exit $((failures > 0))
