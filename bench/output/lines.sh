#!/usr/bin/env bash
# How long a script's printing takes: a run script of 100,000 `token`
# lines (nothing else to do for the module), its output to /dev/null, to a
# pipe and to a file. Prints figures; a benchmark, not a test.
# Usage: lines.sh GAUGE_HOST_EXE DIST_DIR
set -euo pipefail
exe=$1 dist=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < 100000; ++i)); do echo "token 107"; done >"$work/lines.txt"
seconds() {  # seconds COMMAND...: wall time of one run, after a warm-up
  "$@" >/dev/null 2>&1 || true
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}
to_null() { wine "$exe" run "$dist/Aquilo.gau" "$work/lines.txt" >/dev/null; }
to_pipe() { wine "$exe" run "$dist/Aquilo.gau" "$work/lines.txt" | cat >/dev/null; }
to_file() { wine "$exe" run "$dist/Aquilo.gau" "$work/lines.txt" >"$work/out.txt"; }
echo "100,000 output lines, seconds (Wine's start included)"
printf '%-12s %s\n' "/dev/null" "$(seconds to_null)" "a pipe" "$(seconds to_pipe)" "a file" "$(seconds to_file)"
