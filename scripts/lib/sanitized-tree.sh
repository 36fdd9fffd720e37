# Sourced by scripts/test and scripts/fuzz: the one instrumented tree that both use. clang with AddressSanitizer
# (and LeakSanitizer), UndefinedBehaviorSanitizer and libFuzzer's coverage hooks over every library, so the tests
# and the fuzz harnesses share one build. Warnings are errors; the sources compile in unity batches and the tests
# precompile their common headers. The benchmarks, which it runs none of, are only checked to compile.
#   VD_SAN_CMAKE_ARGS  extra cache settings for a new tree (e.g. "-DVD_UNITY=OFF")
vd_sanitized_tree() {
  local top=$1 build=$2
  # A tree configured some other way (an older g++ tree) is made afresh rather than half reused.
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^VD_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "sanitized tree: $build was configured without the fuzz hooks; configuring it afresh"
    rm -rf "$build"
  fi
  VD_BUILD_DIR=$build VD_CMAKE_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVD_SANITIZE=ON \
-DVD_FUZZ=ON -DVD_WERROR=ON -DVD_UNITY=ON -DVD_PCH=ON -DVD_BENCH_SYNTAX_ONLY=ON ${VD_SAN_CMAKE_ARGS:-}" "$top/scripts/setup"
}

# Runs a named phase and prints how long it took, so every log shows where the time went.
vd_phase() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "phase $name: $((SECONDS - start)) s"
  return $status
}
