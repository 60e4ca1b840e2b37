# The check helper of the end-to-end scripts (sourced): runs a command,
# prints ok or FAIL with its description, and counts the failures.
failures=0
check() { # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then
    echo "ok:   $what"
  else
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}
