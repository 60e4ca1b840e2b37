# Sourced by the test scripts: `stage NAME` prints how long the run has
# taken so far and which stage begins, so that a run's log shows where its
# minutes go. PILVANE_RUN_STARTED carries the start into the scripts a run
# calls.
export PILVANE_RUN_STARTED=${PILVANE_RUN_STARTED:-$(date +%s)}
stage() {
  echo "== stage at $(($(date +%s) - PILVANE_RUN_STARTED)) s: $*"
}
