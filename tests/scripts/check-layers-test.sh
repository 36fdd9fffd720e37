#!/usr/bin/env bash
# Runs scripts/check-layers against small trees with one planted include each, then against the real tree.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
check=$top/scripts/check-layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# file in the planted tree | include line | expected: "up" (refused) or "ok"
cases=(
  'Engine/Core/A.h|#include "Engine/Io/Net/Socket.h"|up'
  'Engine/Core/A.cpp|#include "Platform/VersionCheck.h"|up'
  'Engine/Io/Console/A.h|#include "Engine/Io/File/FileManager.h"|up'
  'Engine/Io/Net/A.cpp|#include "Engine/Io/ConsoleVectors.h"|up'
  'Engine/Io/Net/A.cpp|#include "Game/GameServer/GameServer.h"|up'
  'Engine/Rend/A.h|#include "Engine/Geom/Mesh/BStandardMesh.h"|up'
  'Engine/Animation/A.cpp|#include "Engine/World/Networkable/Networkable.h"|up'
  'Engine/Geom/A.h|#include "Engine/World/Object.h"|up'
  'Engine/Geom/Mesh/A.h|#include "../../World/Object.h"|up'
  'Engine/World/A.h|#include <Matchmaking/ASEHost.h>|up'
  'Engine/World/A.cpp|#include "Engine/Tool/LevelListScanner.h"|up'
  'Game/A.cpp|#  include "Matchmaking/QueryReport.h"|up'
  'Game/Connection/A.cpp|#include "../../VDMainNewRend/Setup.h"|up'
  'Matchmaking/A.cpp|#include "AI/Module.h"|up'
  'Matchmaking/A.cpp|#include "VDMainNewRend/Setup.h"|up'
  'AI/A.h|#include "VDMainNewRend/Module.h"|up'
  'Platform/A.cpp|#include "Engine/Io/File/FileManager.h"|up'
  'Platform/A.cpp|#include "Engine/Core/Log.h"|ok'
  'Engine/Io/A.cpp|#include "Engine/Io/Net/Socket.h"|ok'
  'Engine/Io/File/A.cpp|#include "Engine/Io/Console/Console.h"|ok'
  'Engine/Geom/A.cpp|#include "Engine/Object/IObject.h"|ok'
  'Engine/Geom/A.cpp|#include "Engine/Animation/Skeleton.h"|ok'
  'Engine/Geom/A.cpp|#include "Engine/Rend/RenderView.h"|ok'
  'Engine/Animation/A.cpp|#include "Engine/Io/Net/NetworkableMath.h"|ok'
  'Engine/World/A.cpp|#include "Engine/Core/Log.h"|ok'
  'Engine/Tool/A.cpp|#include "Engine/World/Object.h"|ok'
  'Game/A.cpp|#include "Engine/World/Object.h"|ok'
  'Matchmaking/A.cpp|#include "Game/GameServer/GameServer.h"|ok'
  'AI/A.cpp|#include "Matchmaking/ASEHost.h"|ok'
  'VDMainNewRend/A.cpp|#include "Matchmaking/ASEHost.h"|ok'
  'Game/Downloads/A.cpp|#include "A.h"|ok'
  'Engine/Core/A.cpp|#include <vector>|ok'
  'Engine/Core/A.cpp|// #include "VDMainNewRend/Setup.h"|ok'
  'tests/Engine/Core/A.cpp|#include "VDMainNewRend/Setup.h"|ok'
  'bench/A.cpp|#include "VDMainNewRend/Setup.h"|ok'
  'tools/A.cpp|#include "VDMainNewRend/Setup.h"|ok'
)

n=0
for c in "${cases[@]}"; do
  IFS='|' read -r file include expect <<<"$c"
  n=$((n + 1))
  tree=$work/t$n
  mkdir -p "$tree/Engine/Core" "$tree/$(dirname "$file")"
  printf '#pragma once\n' >"$tree/Engine/Core/Base.h"
  printf '#pragma once\n#include <cstdint>\n%s\n' "$include" >"$tree/$file"
  out=$("$check" "$tree" 2>&1); rc=$?
  if [ "$expect" = up ]; then
    [ $rc -ne 0 ] || fail "$file with '$include' passed"
    grep -q "^$file:3:" <<<"$out" || fail "$file with '$include': no $file:3 in: $out"
  else
    [ $rc -eq 0 ] || fail "$file with '$include' refused: $out"
  fi
done

# Several faults are all named, not just the first.
tree=$work/many
mkdir -p "$tree/Engine/Core" "$tree/Game"
printf '#include "Game/A.h"\n' >"$tree/Engine/Core/A.h"
printf '\n\n#include "VDMainNewRend/B.h"\n' >"$tree/Game/B.cpp"
out=$("$check" "$tree" 2>&1) && fail "two planted includes passed"
grep -q '^Engine/Core/A.h:1:' <<<"$out" || fail "first of two not named: $out"
grep -q '^Game/B.cpp:3:' <<<"$out" || fail "second of two not named: $out"

"$check" "$work/none" >/dev/null 2>&1 && fail "a missing tree passed"

# The order is the one CMakeLists.txt links in: swapping two libraries there swaps the verdict.
tree=$work/order
mkdir -p "$tree/scripts" "$tree/Engine/Geom" "$tree/Engine/World"
cp "$check" "$tree/scripts/check-layers"
printf 'vd_library(vd_core Engine/Core)\nvd_library(vd_world Engine/World)\nvd_library(vd_geom Engine/Geom)\n' \
  >"$tree/CMakeLists.txt"
printf '#include "Engine/World/Object.h"\n' >"$tree/Engine/Geom/A.cpp"
"$tree/scripts/check-layers" >/dev/null 2>&1 || fail "geometry after the world in CMakeLists.txt refused"
printf '#include "Engine/Geom/Mesh.h"\n' >"$tree/Engine/World/B.cpp"
out=$("$tree/scripts/check-layers" 2>&1) && fail "the world including geometry before it passed"
grep -q '^Engine/World/B.cpp:1: .*(vd_geom links after vd_world)' <<<"$out" || fail "no swapped verdict in: $out"

out=$("$check" "$top" 2>&1) || fail "the source tree has includes pointing up: $out"

echo "check-layers-test: $n planted trees, $failures failures"
[ $failures -eq 0 ]
