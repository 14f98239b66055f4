#!/bin/sh
# expect_refused.sh PATTERN COMMAND [ARGS...]: passes when COMMAND exits non-zero and its output
# (standard output and error together) holds PATTERN (an extended regular expression).
pattern=$1
shift
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" -eq 0 ]; then
  echo "expect_refused: exited 0, expected a refusal" >&2
  exit 1
fi
if ! printf '%s\n' "$out" | grep -Eq -- "$pattern"; then
  echo "expect_refused: no line matches: $pattern" >&2
  exit 1
fi
exit 0
