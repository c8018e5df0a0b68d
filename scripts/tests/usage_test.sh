#!/usr/bin/env bash
# The set-up scripts' options: -h and --help print the usage and do
# nothing else, an unknown option is refused with the usage and exit 2 -
# neither installs a package nor starts a build (stand-ins for the tools
# they would call note any call).
#
# Usage: usage_test.sh SOURCE_DIR
set -euo pipefail

src=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/volumbra-usage.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
for tool in apt-get dpkg-query sudo cmake ctest ninja; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 0\n' "$tool" "$tmp" > "$tmp/bin/$tool"
  chmod +x "$tmp/bin/$tool"
done
export PATH="$tmp/bin:$PATH"

fail=0
check() { # name, expected exit code, command...
  local name=$1 want=$2; shift 2
  local rc=0
  "$@" > "$tmp/out" 2> "$tmp/err" || rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL $name: exit $rc, expected $want"; cat "$tmp/out" "$tmp/err"; fail=1
  fi
}

for script in test.sh; do
  for opt in -h --help; do
    check "$script $opt" 0 bash "$src/scripts/$script" "$opt"
    grep -q -- "--help" "$tmp/out" || { echo "FAIL $script $opt: no usage printed"; fail=1; }
  done
  check "$script --no-such-option" 2 bash "$src/scripts/$script" --no-such-option
  grep -q -- "--no-such-option" "$tmp/err" || { echo "FAIL $script: the refused option is not named"; fail=1; }
  grep -q -- "--help" "$tmp/err" || { echo "FAIL $script: no usage with the refusal"; fail=1; }
done

if [ -s "$tmp/calls" ]; then
  echo "FAIL: tools were called:"; cat "$tmp/calls"; fail=1
fi
[ "$fail" = 0 ] && echo "usage: all passed"
exit $fail
