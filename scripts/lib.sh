# Sourced by the build and test scripts: steps whose output is shown only
# when they fail.

# quietly LOG STEP COMMAND...: runs COMMAND with all its output in the file
# LOG. When it fails, prints which step failed and the whole log, and ends the
# script with the command's exit status.
quietly() {
  local log=$1 step=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $step (exit status $status); its output ($log):" >&2
    cat "$log" >&2
    exit "$status"
  fi
}
