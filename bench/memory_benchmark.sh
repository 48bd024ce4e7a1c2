#!/usr/bin/env bash
# Peak memory of the analysis on large inputs: 8 workers at once over a
# folder of images whose decoders hold whole images in memory (interlaced
# 16-bit PNGs, a progressive JPEG), a large baseline JPEG and one PNG too
# large for the decode budget. Without the budget the PNGs alone would take
# 8 x 384 MB at once. Target: peak resident size < 1 GB.
#
# Environment: BUILD_DIR (default build/). Inputs are cached in bench/.memory/.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
INPUTS=$ROOT/bench/.memory
RECIPE=1

for tool in convert /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh --tests" >&2; exit 1; }
done

# make NAME CONVERT-ARGUMENTS...: one input, unless it is already there.
make() {
    local out=$INPUTS/images/$1
    shift
    [ -f "$out" ] && return
    convert "$@" "$INPUTS/part.${out##*.}"
    mv "$INPUTS/part.${out##*.}" "$out"
}

[ -f "$INPUTS/recipe-$RECIPE" ] || rm -rf "$INPUTS"
mkdir -p "$INPUTS/images"
for i in 1 2 3 4 5 6; do
    make "deep_$i.png" -size 8000x8000 "gradient:rgb(${i}0,20,200)-rgb(250,${i}0,30)" -depth 16 -interlace PNG \
        -define png:format=png48
done
# 10000 x 10000 16-bit RGBA, interlaced: 800 MB decoded, more than the budget.
make too_big.png -size 10000x10000 gradient:red-blue -alpha set -depth 16 -interlace PNG -define png:format=png64
make progressive.jpg -size 8000x6000 plasma:fractal -quality 90 -interlace JPEG
make large.jpg -size 12000x9000 gradient:navy-orange -quality 90
touch "$INPUTS/recipe-$RECIPE"

cmake --build "$BUILD_DIR" --target memory_ceiling >/dev/null
du -sh "$INPUTS/images"
/usr/bin/time -v "$BUILD_DIR/bin/memory_ceiling" "$INPUTS/images" 8 2>"$INPUTS/time.txt"
grep -E "Maximum resident|Elapsed \(wall" "$INPUTS/time.txt"
