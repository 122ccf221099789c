#!/usr/bin/env bash
# Builds the document reader's fuzz target with clang and runs it.
# Usage: tests/fuzz/run-fuzz.sh [SECONDS]   (default 600)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-600}"
out="$root/build/fuzz"
mkdir -p "$out/obj" "$out/corpus" "$out/artifacts"

flags=(-std=c++20 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" -I"$root/build/fuzz/generated")
mkdir -p "$out/generated"
sed -e 's/@PROJECT_VERSION_MAJOR@/1/; s/@PROJECT_VERSION_MINOR@/0/; s/@PROJECT_VERSION_PATCH@/0/' \
    -e 's/@PROJECT_VERSION_TWEAK@/0/; s/@PROJECT_VERSION@/1.0.0.0/' \
    "$root/cmake/Version.h.in" > "$out/generated/Version.h"

# The core: every .cpp outside ui/ folders and the command-line tool.
objects=()
while IFS= read -r src; do
  obj="$out/obj/$(echo "${src#$root/src/}" | tr / _).o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done < <(find "$root/src" -name '*.cpp' -not -path '*/ui/*' -not -path '*/cli/*' -not -name main.cpp | sort)

clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/DocumentReaderFuzz.cpp" "${objects[@]}" -o "$out/document-reader-fuzz"
clang++ "${flags[@]}" "$root/tests/fuzz/MakeSeeds.cpp" "${objects[@]}" -o "$out/make-seeds"
"$out/make-seeds" "$out/corpus"

cd "$out/artifacts"
"$out/document-reader-fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -print_final_stats=1 "$out/corpus"
