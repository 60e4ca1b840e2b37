#!/usr/bin/env bash
# A longer fuzz campaign: every target (or those named) for SECONDS each,
# two at a time, with the same limits as the short runs of the tests. New
# inputs collect in BUILD/fuzz/work/TARGET, failures in
# BUILD/fuzz/artifacts/TARGET; the last lines print executions per target.
#
#   fuzz/campaign.sh BUILD_DIR SECONDS [TARGET...]
#
# With FUZZ_RUNS=N in the environment a target also stops after N
# executions, whichever comes first; FUZZ_RSS_MB=N sets the memory limit
# (default 256 MiB, as the tests).
#
# BUILD_DIR is a clang build made with -DPILVANE_FUZZ=ON (see run-tests.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: campaign.sh BUILD_DIR SECONDS [TARGET...]}
seconds=${2:?usage: campaign.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bgl fmc registry listfile scenery odbc)
[ -d /dev/shm ] && export TMPDIR=/dev/shm
# The same options as the fuzz-run tests (fuzz/CMakeLists.txt).
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

max_len() {
  case $1 in
    bgl | listfile | scenery) echo 65536 ;;
    odbc) echo 4096 ;;
    *) echo 8192 ;;
  esac
}

logs=$build/fuzz/logs
mkdir -p "$logs"
run() {
  local t=$1 dict=()
  [ -f "$here/$t.dict" ] && dict=("-dict=$here/$t.dict")
  mkdir -p "$build/fuzz/work/$t" "$build/fuzz/artifacts/$t"
  "$build/fuzz/pilvane-fuzz-$t" -max_total_time="$seconds" -rss_limit_mb="${FUZZ_RSS_MB:-256}" -timeout=10 \
    -max_len="$(max_len "$t")" -print_final_stats=1 ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} "${dict[@]}" \
    -artifact_prefix="$build/fuzz/artifacts/$t/" \
    "$build/fuzz/work/$t" "$here/corpus/$t" "$here/crashes/$t" >"$logs/$t.log" 2>&1
}

status=0
pids=()
names=()
for t in "${targets[@]}"; do
  if [ ${#pids[@]} -ge 2 ]; then
    wait "${pids[0]}" || { echo "campaign: ${names[0]} FAILED, see $logs/${names[0]}.log"; status=1; }
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
  run "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "campaign: ${names[$i]} FAILED, see $logs/${names[$i]}.log"; status=1; }
done

for t in "${targets[@]}"; do
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$t.log" | grep -o '[0-9]*$' || echo '?')
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$logs/$t.log" | tail -n 1 || true)
  secs=$(grep -o 'Done [0-9]* runs in [0-9]*' "$logs/$t.log" | grep -o '[0-9]*$' || echo "$seconds")
  rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$logs/$t.log" | grep -o '[0-9]*$' || echo '?')
  echo "campaign: $t: $execs executions in $secs s, peak $rss MB ($cov; $(ls "$build/fuzz/work/$t" | wc -l) inputs in the work corpus)"
done
exit $status
