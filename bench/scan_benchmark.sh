#!/usr/bin/env bash
# Whole-scan benchmark: how close `velmora-cli scan` comes to merely decoding
# every photo, and how much memory it needs.
#
# The corpus (built once, cached in bench/.corpus/) is made of real photos
# (sample_data/ if it has any, else the nature photos of Debian's
# mate-backgrounds) enlarged to 12-24 megapixels, varied (mirrored, cropped,
# turned upright) and given sensor-like noise so they compress like camera
# files. Only BASES photos are made that way (it is slow); the others are
# lossless turns, mirrors and crops of them (jpegtran), so every file has its
# own content and a camera file's decoding cost. Then, at the scan's own
# parallelism:
#   (a) every file is decoded alone with libjpeg-turbo's djpeg: the floor that
#       no exact analysis can beat;
#   (b) velmora-cli scan of the folder into a throw-away data folder;
#   (c) the same scan again, answered from the analysis cache;
#   (d) a rescan with another similarity threshold (grouping only).
# Prints wall and CPU times, the ratios b/a, c/b and d/b and the peak memory
# of (b). The CPU ratio b/a is the one that counts: on a shared machine wall
# time also measures the neighbours. Targets: CPU b/a <= 1.25, c/b and d/b
# < 0.03, peak memory < 1 GB.
#
# Environment: COUNT (files, default 42), BASES (noisy originals, default 24),
# RUNS (best of, default 1), BUILD_DIR (default build/).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CORPUS=$ROOT/bench/.corpus
COUNT=${COUNT:-42}
BASES=${BASES:-24}
RUNS=${RUNS:-1}
# Bump when the recipe below changes, so that the cache is rebuilt.
RECIPE=2
# Sizes between 12 and 24 megapixels, landscape (portrait variants swap them).
SIZES=(4000x3000 4608x3456 5184x3456 5472x3648 6000x4000 5568x3712)

for tool in djpeg jpegtran convert /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh --tests" >&2; exit 1; }
done

source_photos() {
    local found
    found=$(find "$ROOT/sample_data" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname "*.png" \) 2>/dev/null | sort || true)
    if [ -z "$found" ]; then
        found=$(find /usr/share/backgrounds/mate/nature -type f -iname "*.jpg" 2>/dev/null | sort || true)
    fi
    [ -n "$found" ] || { echo "no source photos: add some to sample_data/ or run scripts/install-deps.sh --tests" >&2; exit 1; }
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

photo_path() { printf '%s/photos/photo_%03d.jpg' "$CORPUS" "$1"; }

# JPEGTRAN_OPS: the lossless transforms that make more photos of one base.
JPEGTRAN_OPS=("-flip horizontal" "-flip vertical" "-rotate 90" "-rotate 180" "-rotate 270" "-transpose" "-transverse")

# derive_one INDEX BASE OUT: a turned or mirrored copy of BASE, cropped to 90 %
# once the transforms alone run out.
derive_one() {
    local v=$(($1 / BASES)) base=$2 out=$3
    local op=${JPEGTRAN_OPS[$(((v - 1) % ${#JPEGTRAN_OPS[@]}))]} crop=()
    if [ "$v" -gt "${#JPEGTRAN_OPS[@]}" ]; then
        read -r w h < <(identify -format '%w %h\n' "$base")
        # The crop applies to the turned picture.
        case $op in "-rotate 90" | "-rotate 270" | -transpose | -transverse) read -r w h <<<"$h $w" ;; esac
        crop=(-crop "$((w * 9 / 10))x$((h * 9 / 10))+0+0")
    fi
    # shellcheck disable=SC2086  # the op is two words
    jpegtran -copy none $op "${crop[@]}" -outfile "$out.tmp.jpg" "$base"
    mv "$out.tmp.jpg" "$out"
}

build_corpus() {
    local stamp="$CORPUS/recipe-$RECIPE-count-$COUNT-bases-$BASES"
    [ -f "$stamp" ] && return
    echo "building the corpus of $COUNT photos in $CORPUS (once)..." >&2
    # Another recipe's corpus is made anew; a half-built one is completed
    # (every photo is renamed into place only once it is whole).
    if compgen -G "$CORPUS/recipe-*" >/dev/null; then rm -rf "$CORPUS"; fi
    mkdir -p "$CORPUS/photos"
    mapfile -t sources < <(source_photos)
    local i jobs=0
    for ((i = 0; i < COUNT; i++)); do
        if [ "$i" -eq "$BASES" ]; then wait; jobs=0; fi
        [ -f "$(photo_path "$i")" ] && continue
        if [ "$i" -lt "$BASES" ]; then
            make_one "$i" "${sources[$((i % ${#sources[@]}))]}" "$(photo_path "$i")" &
        else
            derive_one "$i" "$(photo_path $((i % BASES)))" "$(photo_path "$i")" &
        fi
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
    VELMORA_DATA_DIR=$data/catalogue measure rescan "$CLI" scan "$PHOTOS" >"$data/rescan.txt"
    VELMORA_DATA_DIR=$data/catalogue measure threshold "$CLI" scan "$PHOTOS" --threshold 9 >/dev/null
    cmp -s "$data/summary.txt" "$data/rescan.txt" || { echo "the rescan's summary differs" >&2; exit 1; }
done

# Best of the runs: on a shared machine the fastest run is the least disturbed.
best() { sort -n -k"$2" "$data/$1" | head -1 | cut -d' ' -f"$2"; }
wall_a=$(best decode 1) cpu_a=$(best decode 2)
wall_b=$(best scan 1) cpu_b=$(best scan 2)
wall_c=$(best rescan 1) wall_d=$(best threshold 1)
peak_kb=$(sort -n -k3 "$data/scan" | tail -1 | cut -d' ' -f3)

grep -E '^(total|failed)' "$data/summary.txt" | tr -s ' ' | sed 's/^/scan /'
printf '%-26s %7.2f s wall  %7.2f s CPU\n' "a) djpeg decode only:" "$wall_a" "$cpu_a"
printf '%-26s %7.2f s wall  %7.2f s CPU\n' "b) velmora-cli scan:" "$wall_b" "$cpu_b"
printf '%-26s %7.3f wall    %7.3f CPU   (target: CPU <= 1.25)\n' "ratio b/a:" "$(calc "$wall_b / $wall_a")" \
    "$(calc "$cpu_b / $cpu_a")"
printf '%-26s %7d MB  (target < 1024)\n' "peak memory of b:" "$((peak_kb / 1024))"
printf '%-26s %7.2f s wall  ratio c/b %.4f  (target < 0.03)\n' "c) rescan, unchanged:" "$wall_c" \
    "$(calc "$wall_c / $wall_b")"
printf '%-26s %7.2f s wall  ratio d/b %.4f  (target < 0.03)\n' "d) rescan, threshold 9:" "$wall_d" \
    "$(calc "$wall_d / $wall_b")"
