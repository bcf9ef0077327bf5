#!/usr/bin/env bash
# Every function of libombRuntime.so (the core helpers, the settings store, the
# ADO stand-in) must exist once in the process: no other library of ours may
# define one of them, exported or hidden. A static copy linked into a second
# library would give that library its own ODBC environment and its own
# settings, and would work only while the runtime's symbols happen to win.
set -euo pipefail
bin=$1
runtime=$bin/libombRuntime.so
[ -f "$runtime" ] || { echo "no $runtime"; exit 1; }
# Names (without parameters) of the functions the runtime defines and exports.
nm -D -C --defined-only "$runtime" | awk '$2 == "T" { $1 = ""; $2 = ""; print }' |
  sed -e 's/^  //' -e 's/(.*$//' | sort -u >"${TMPDIR:-/tmp}/omb_runtime_names.$$"
trap 'rm -f "${TMPDIR:-/tmp}/omb_runtime_names.$$"' EXIT
count=$(wc -l <"${TMPDIR:-/tmp}/omb_runtime_names.$$")
[ "$count" -gt 50 ] || { echo "the runtime exports only $count functions"; exit 1; }
status=0
for lib in "$bin"/lib*.so; do
  [ "$lib" = "$runtime" ] && continue
  # The full symbol table, so that hidden copies are found too.
  dupes=$(nm -C --defined-only "$lib" 2>/dev/null | awk '$2 == "T" || $2 == "t" { $1 = ""; $2 = ""; print }' |
    sed -e 's/^  //' -e 's/(.*$//' | sort -u | comm -12 - "${TMPDIR:-/tmp}/omb_runtime_names.$$" || true)
  if [ -n "$dupes" ]; then
    echo "$(basename "$lib") defines functions of libombRuntime.so:"
    echo "$dupes" | head -20
    status=1
  fi
done
[ $status -eq 0 ] && echo "no library but libombRuntime.so defines its $count functions"
exit $status
