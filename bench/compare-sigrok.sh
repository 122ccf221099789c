#!/usr/bin/env bash
# Side by side on the same waveforms: olm decode against sigrok-cli, olm info
# against reading the file, and the memory an open document takes.
#
#   bench/compare-sigrok.sh [BUILD_DIR] [BYTES]
#
# BUILD_DIR is a Release build (default build/release); BYTES the data bytes
# of each capture (default 1000000). Each command runs twice; the better time
# counts. The captures are written to $TMPDIR/olm-compare.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
bytes="${2:-1000000}"
olm="$build/src/cli/olm"
make="$build/bench/make_bus_captures"
memory="$build/bench/open_memory"
dir="${TMPDIR:-/tmp}/olm-compare"
for tool in "$olm" "$make" "$memory"; do
  [ -x "$tool" ] || { echo "missing $tool: build the Release tree first" >&2; exit 1; }
done
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is not installed" >&2; exit 1; }

echo "Writing captures of $bytes bytes to $dir"
"$make" "$dir" "$bytes"
# On disk before anything is timed: the write-back of the fresh captures would
# otherwise share the machine with the first runs.
sync

# Best wall time of two runs of a command, in seconds; output goes to /dev/null.
best() {
  local best="" t
  for _ in 1 2; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%.3f' "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

printf '\n%-6s %10s %12s %8s\n' capture "olm s" "sigrok s" ratio
declare -A decoder=(
  [i2c]="i2c:scl=SCL:sda=SDA -A i2c=address-write:data-write"
  [spi]="spi:clk=CLK:mosi=MOSI:miso=MISO:cs=CS -A spi=mosi-data:miso-data"
  [uart]="uart:rx=RX:baudrate=125000 -A uart=rx-data"
)
for name in i2c spi uart; do
  # shellcheck disable=SC2086
  o=$(best "$olm" decode "$dir/$name.olm")
  s=$(best sigrok-cli -i "$dir/$name.vcd" -P ${decoder[$name]})
  printf '%-6s %10s %12s %8s\n' "$name" "$o" "$s" "$(ratio "$s" "$o")x"
done

file="$dir/i2c.olm"
size=$(stat -c %s "$file")
printf '\nolm info of %s (%d MB)\n' "$(basename "$file")" $((size / 1000000))
c=$(best cat "$file")
i=$(best "$olm" info "$file")
printf '  cat %ss, olm info %ss: %sx\n' "$c" "$i" "$(ratio "$i" "$c")"

# Memory: what each open document holds against its run data.
echo
for name in i2c spi uart; do
  printf '%-6s ' "$name"
  "$memory" "$dir/$name.olm"
done
