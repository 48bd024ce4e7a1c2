#!/usr/bin/env bash
# Whole-scan benchmark: how close `velmora-cli scan` comes to merely decoding
# every photo, and how much memory it needs.
#
# The corpus (built once, cached in bench/.corpus/) is made of real photos
# (sample_data/ if it has any, else the nature photos of Debian's
# mate-backgrounds) enlarged to 12-24 megapixels, varied (mirrored, cropped,
# turned upright) and given sensor-like noise so they compress like camera
# files. Then, at the scan's own parallelism:
#   (a) every file is decoded alone with libjpeg-turbo's djpeg: the floor that
#       no exact analysis can beat;
#   (b) velmora-cli scan of the folder into a throw-away data folder.
# Prints both wall and CPU times, the ratios b/a and the peak memory of (b).
# The CPU ratio is the one that counts: on a shared machine wall time also
# measures the neighbours. Targets: CPU ratio <= 1.25, peak memory < 1 GB.
#
# Environment: COUNT (files, default 42), RUNS (best of, default 1),
# BUILD_DIR (default build/).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CORPUS=$ROOT/bench/.corpus
COUNT=${COUNT:-42}
RUNS=${RUNS:-1}
# Bump when the recipe below changes, so that the cache is rebuilt.
RECIPE=1
# Sizes between 12 and 24 megapixels, landscape (portrait variants swap them).
SIZES=(4000x3000 4608x3456 5184x3456 5472x3648 6000x4000 5568x3712)

for tool in djpeg convert /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done

source_photos() {
    local found
    found=$(find "$ROOT/sample_data" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname "*.png" \) 2>/dev/null | sort || true)
    if [ -z "$found" ]; then
        found=$(find /usr/share/backgrounds/mate/nature -type f -iname "*.jpg" 2>/dev/null | sort || true)
    fi
    [ -n "$found" ] || { echo "no source photos: add some to sample_data/ or run scripts/install-deps.sh" >&2; exit 1; }
    printf '%s\n' "$found"
}

# make_one INDEX SOURCE OUT: one enlarged, varied, noisy JPEG.
make_one() {
    local i=$1 src=$2 out=$3
    local size=${SIZES[$((i % ${#SIZES[@]}))]}
    local w=${size%x*} h=${size#*x}
    local variant=()
    case $(( (i / 7) % 4 )) in
        1) variant=(-flop) ;;
        2) variant=(-gravity northwest -crop 75%x75%+0+0 +repage) ;;
        3) variant=(-rotate 90); local t=$w; w=$h; h=$t ;;
    esac
    convert "$src" "${variant[@]}" -resize "${w}x${h}^" -gravity center -extent "${w}x${h}" \
        -attenuate 0.6 +noise Gaussian -quality 92 "$out.tmp.jpg"
    mv "$out.tmp.jpg" "$out"
}

build_corpus() {
    local stamp="$CORPUS/recipe-$RECIPE-count-$COUNT"
    [ -f "$stamp" ] && return
    echo "building the corpus of $COUNT photos in $CORPUS (once)..." >&2
    rm -rf "$CORPUS"
    mkdir -p "$CORPUS/photos"
    mapfile -t sources < <(source_photos)
    local i jobs=0
    for ((i = 0; i < COUNT; i++)); do
        make_one "$i" "${sources[$((i % ${#sources[@]}))]}" "$(printf '%s/photos/photo_%03d.jpg' "$CORPUS" "$i")" &
        jobs=$((jobs + 1))
        if [ "$jobs" -ge "$WORKERS" ]; then wait -n; jobs=$((jobs - 1)); fi
    done
    wait
    touch "$stamp"
}

# calc EXPRESSION: floating-point arithmetic and comparisons (1 or 0).
calc() { awk "BEGIN { print $1 }"; }

# The scan's pool: min(8, max(2, processors)).
CPUS=$(nproc 2>/dev/null || echo 4)
WORKERS=$(( CPUS < 2 ? 2 : (CPUS > 8 ? 8 : CPUS) ))

build_corpus
PHOTOS="$CORPUS/photos"
cmake --build "$BUILD_DIR" --target velmora-cli >/dev/null
CLI="$BUILD_DIR/bin/velmora-cli"

# Warm the page cache so that both sides read from memory.
cat "$PHOTOS"/*.jpg >/dev/null

megapixels=$(identify -format '%w %h\n' "$PHOTOS"/*.jpg | awk '{s += $1 * $2} END {printf "%.0f", s / 1e6}')
bytes=$(du -sb "$PHOTOS" | cut -f1)
echo "corpus: $(ls "$PHOTOS" | wc -l) JPEGs, ${megapixels} MP, $((bytes / 1000000)) MB; workers: $WORKERS"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# measure NAME COMMAND...: wall seconds, CPU seconds (user + system, children
# included) and peak memory in KB of one run, appended to $data/NAME.
measure() {
    local name=$1
    shift
    /usr/bin/time -f '%e %U %S %M' -o "$data/last" "$@"
    awk '{ print $1, $2 + $3, $4 }' "$data/last" >>"$data/$name"
}

for ((run = 0; run < RUNS; run++)); do
    measure decode sh -c 'find "$1" -name "*.jpg" -print0 | xargs -0 -P "$2" -n 1 djpeg -outfile /dev/null' \
        sh "$PHOTOS" "$WORKERS"
    rm -rf "$data/catalogue"
    VELMORA_DATA_DIR=$data/catalogue measure scan "$CLI" scan "$PHOTOS" >"$data/summary.txt"
done

# Best of the runs: on a shared machine the fastest run is the least disturbed.
best() { sort -n -k"$2" "$data/$1" | head -1 | cut -d' ' -f"$2"; }
wall_a=$(best decode 1) cpu_a=$(best decode 2)
wall_b=$(best scan 1) cpu_b=$(best scan 2)
peak_kb=$(sort -n -k3 "$data/scan" | tail -1 | cut -d' ' -f3)

grep -E '^(total|failed)' "$data/summary.txt" | tr -s ' ' | sed 's/^/scan /'
printf '%-26s %7.2f s wall  %7.2f s CPU\n' "a) djpeg decode only:" "$wall_a" "$cpu_a"
printf '%-26s %7.2f s wall  %7.2f s CPU\n' "b) velmora-cli scan:" "$wall_b" "$cpu_b"
printf '%-26s %7.3f wall    %7.3f CPU   (target: CPU <= 1.25)\n' "ratio b/a:" "$(calc "$wall_b / $wall_a")" \
    "$(calc "$cpu_b / $cpu_a")"
printf '%-26s %7d MB  (target < 1024)\n' "peak memory of b:" "$((peak_kb / 1024))"
