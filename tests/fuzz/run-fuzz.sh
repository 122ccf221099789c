#!/usr/bin/env bash
# Builds a fuzz target with clang and runs it: the document reader (the
# default), the VCD reader or the sigrok session reader.
# Usage: tests/fuzz/run-fuzz.sh [SECONDS] [document|vcd|sr]   (default 600 document)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-600}"
target="${2:-document}"
out="$root/build/fuzz"
mkdir -p "$out/obj" "$out/corpus" "$out/vcd-corpus" "$out/artifacts"

# Without the sigrok libraries: the readers fuzzed here are our own code, and
# the device layer and the decoder library keep their stand-ins.
flags=(-std=c++20 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -DOLM_WITH_SIGROK=0
       -I"$root/src" -I"$root/build/fuzz/generated" $(pkg-config --cflags libzip zlib))
mkdir -p "$out/generated"
sed -e 's/@PROJECT_VERSION_MAJOR@/1/; s/@PROJECT_VERSION_MINOR@/0/; s/@PROJECT_VERSION_PATCH@/0/' \
    -e 's/@PROJECT_VERSION_TWEAK@/0/; s/@PROJECT_VERSION@/1.0.0.0/' \
    "$root/cmake/Version.h.in" > "$out/generated/Version.h"

# The core: every .cpp outside ui/ folders and the command-line tool, but the
# loader of the sigrok module and its entry.
objects=()
while IFS= read -r src; do
  obj="$out/obj/$(echo "${src#$root/src/}" | tr / _).o"
  # Built again when its source or any header changed since.
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root/src" -name '*.h' -newer "$obj" -print -quit)" ]; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done < <(find "$root/src" -name '*.cpp' -not -path '*/ui/*' -not -path '*/cli/*' -not -name main.cpp \
           -not -name LoadSigrok.cpp -not -name ModuleEntry.cpp | sort)

# The sigrok session files need libzip and zlib.
libs=($(pkg-config --libs libzip zlib))

if [ "$target" = sr ]; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/SrReaderFuzz.cpp" "${objects[@]}" "${libs[@]}" -o "$out/sr-reader-fuzz"
  mkdir -p "$out/sr-corpus"
  # Real captures as seeds: sessions of format versions 1 and 2, analog-only,
  # more probes than the sample word holds, a rate of no whole picosecond.
  for f in "$root"/tests/data/captures/*.sr; do
    if [ "$(stat -c %s "$f")" -le 65536 ]; then cp "$f" "$out/sr-corpus/"; fi
  done
  if command -v sigrok-cli >/dev/null; then
    sigrok-cli -d demo --channels D0,D1,D2,D3 --samples 300 -o "$out/sr-corpus/demo.sr" || true
  fi
  cd "$out/artifacts"
  exec "$out/sr-reader-fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -print_final_stats=1 "$out/sr-corpus"
fi

if [ "$target" = vcd ]; then
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/VcdReaderFuzz.cpp" "${objects[@]}" "${libs[@]}" -o "$out/vcd-reader-fuzz"
  # A few small dumps as seeds: scopes, a vector, x values, a real.
  printf '$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$var wire 4 # d [3:0] $end\n$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n0!\nb0000 #\n$end\n#5\n1!\nb1x01 #\n#10\n0!\n#12\n' \
    > "$out/vcd-corpus/seed-basic.vcd"
  printf '$timescale 100fs $end\n$var real 64 r v $end\n$var wire 1 !a a [2] $end\n$enddefinitions $end\n1!a\nr1.5 r\n#30\nz!a\n#40\n0!a\n#50\n' \
    > "$out/vcd-corpus/seed-fs.vcd"
  cd "$out/artifacts"
  exec "$out/vcd-reader-fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -print_final_stats=1 "$out/vcd-corpus"
fi

clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/DocumentReaderFuzz.cpp" "${objects[@]}" "${libs[@]}" -o "$out/document-reader-fuzz"
clang++ "${flags[@]}" "$root/tests/fuzz/MakeSeeds.cpp" "${objects[@]}" "${libs[@]}" -o "$out/make-seeds"
"$out/make-seeds" "$out/corpus"

cd "$out/artifacts"
"$out/document-reader-fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -print_final_stats=1 "$out/corpus"
