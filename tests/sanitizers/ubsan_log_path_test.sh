#!/usr/bin/env bash
# Every report of UndefinedBehaviorSanitizer goes to the log_path of the build's
# UBSAN_OPTIONS, in a program started by a test as in the test process itself:
# scripts/sanitize counts the report files, and a report only on standard error
# can end a program without failing the test that started it.
#
#   ubsan_log_path_test.sh <ubsan_probe>
#
# The test runs with the build's sanitizer options (ctest's environment); the
# probe's reports go to a directory of its own instead of the build's reports.
set -u
probe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

case "${UBSAN_OPTIONS-}" in
  *log_path=*) ;;
  *) echo "FAIL: the test environment's UBSAN_OPTIONS has no log_path: '${UBSAN_OPTIONS-}'"; exit 1 ;;
esac
# (AddressSanitizer's options, in a build with it, name the same path.)
to_dir() { printf '%s' "$1" | sed -E "s#log_path=[^:,]*#log_path=$dir/report#"; }
export UBSAN_OPTIONS=$(to_dir "$UBSAN_OPTIONS")
[ -n "${ASAN_OPTIONS-}" ] && export ASAN_OPTIONS=$(to_dir "$ASAN_OPTIONS")

failed=0
# mode | expected status | text of the report
while IFS='|' read -r mode expected_status expected; do
  rm -f "$dir"/report.* "$dir"/stderr
  "$probe" "$mode" >/dev/null 2>"$dir/stderr"
  status=$?
  reports=("$dir"/report.*)
  problems=()
  [ "$status" = "$expected_status" ] || problems+=("exit status $status, not $expected_status")
  if [ ! -e "${reports[0]}" ]; then
    problems+=("no report file")
  elif [ ${#reports[@]} -ne 1 ]; then
    problems+=("${#reports[@]} report files")
  elif ! grep -qF "runtime error: $expected" "${reports[0]}"; then
    problems+=("the report file lacks 'runtime error: $expected'")
  fi
  if grep -q "runtime error" "$dir/stderr"; then
    problems+=("the report went to standard error")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $mode"
  else
    failed=1
    echo "FAIL: $mode: $(printf '%s; ' "${problems[@]}")"
    echo "--- standard error:"; cat "$dir/stderr"
    for report in "${reports[@]}"; do
      [ -e "$report" ] && { echo "--- $report:"; cat "$report"; }
    done
  fi
done <<'CASES'
overflow|1|signed integer overflow
vptr|1|member call on address
started|0|signed integer overflow
CASES
exit "$failed"
