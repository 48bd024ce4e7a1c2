#!/usr/bin/env bash
# Memory of a scan against the number of photos: does `velmora-cli scan` keep
# its peak resident size flat as the folder grows, apart from the small
# record it keeps per photo until the catalogue is written?
#
# Makes (once) a pool of small distinct JPEGs (320 x 240, each with its own
# fingerprint and, nearly always, its own perceptual hash) with
# make_small_photos, then for each count N a folder of the first N of them
# (hard links), and scans each folder twice into a fresh data folder of its
# own: the first scan analyses every photo, the second is answered from the
# analysis cache. Prints, per N and scan, the peak resident size, wall time
# and CPU time (user + system), and the growth of the peak per photo between
# the smallest and the largest N. Target: under 2 KB per photo, which no
# thumbnail, pixel buffer or file content held per photo would fit in.
#
# Scans use every core; NICE (default 10) lowers their priority on a shared
# machine. A 100,000-photo pool takes about 5 minutes to make, and 1.4 GB.
#
# Environment: COUNTS (default "3000 10000", a few minutes; "10000 30000
# 100000" about 20 minutes on 2 busy cores, pool aside; below a few thousand the
# fixed costs of the first workers blur the growth per photo),
# PHOTOS_DIR (pool and folders, default /tmp/velmora-100k), DATA_PREFIX (data
# folders are DATA_PREFIX-N, default /tmp/velmora-100k-data), NICE, BUILD_DIR.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
COUNTS=${COUNTS:-3000 10000}
PHOTOS_DIR=${PHOTOS_DIR:-/tmp/velmora-100k}
DATA_PREFIX=${DATA_PREFIX:-/tmp/velmora-100k-data}
NICE=${NICE:-10}

[ -x /usr/bin/time ] || { echo "missing /usr/bin/time: run scripts/install-deps.sh --tests" >&2; exit 1; }

cmake --build "$BUILD_DIR" --target velmora-cli make_small_photos >/dev/null
CLI="$BUILD_DIR/bin/velmora-cli"

read -ra counts <<<"$COUNTS"
largest=$(printf '%s\n' "${counts[@]}" | sort -n | tail -1)
smallest=$(printf '%s\n' "${counts[@]}" | sort -n | head -1)
echo "making the pool of $largest photos in $PHOTOS_DIR/pool (once)..." >&2
nice -n "$NICE" "$BUILD_DIR/bin/make_small_photos" "$PHOTOS_DIR/pool" "$largest"

# folder_of N: a folder that holds the first N photos of the pool and nothing else.
folder_of() {
    local folder=$PHOTOS_DIR/n$1
    if [ ! -f "$folder.complete" ]; then
        rm -rf "$folder"
        mkdir -p "$folder"
        (cd "$PHOTOS_DIR/pool" && seq -f 'IMG%06g.jpg' 1 "$1" | xargs ln -t "$folder")
        touch "$folder.complete"
    fi
    printf '%s' "$folder"
}

# measure N KIND DATA FOLDER: one scan, its figures appended to $results.
measure() {
    local n=$1 kind=$2 data=$3 folder=$4 out
    out=$(mktemp)
    VELMORA_DATA_DIR=$data nice -n "$NICE" /usr/bin/time -f '%e %U %S %M' -o "$out.time" \
        "$CLI" scan "$folder" >"$out" 2>/dev/null
    local total
    total=$(awk '$1 == "total:" { print $2 }' "$out")
    [ "$total" = "$n" ] || { echo "the $kind of $n photos stored ${total:-nothing}:" >&2; cat "$out" >&2; exit 1; }
    awk -v n="$n" -v kind="$kind" '{ printf "%s %s %d %.2f %.2f\n", n, kind, $4, $1, $2 + $3 }' \
        "$out.time" >>"$results"
    tail -1 "$results" | awk '{ printf "%d photos, %s: %.1f MB, %.2f s wall, %.2f s CPU\n", $1, $2, $3 / 1024, $4, $5 }' >&2
    rm -f "$out" "$out.time"
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for n in "${counts[@]}"; do
    folder=$(folder_of "$n")
    data=$DATA_PREFIX-$n
    rm -rf "$data"
    measure "$n" scan "$data" "$folder"
    measure "$n" rescan "$data" "$folder"
done

printf '%8s  %-7s %10s %10s %12s\n' photos scan "peak MB" "wall s" "user+sys s"
sort -k1,1n -k2,2r "$results" | awk '{ printf "%8d  %-7s %10.1f %10.2f %12.2f\n", $1, $2, $3 / 1024, $4, $5 }'
if [ "$smallest" != "$largest" ]; then
    for kind in scan rescan; do
        awk -v kind="$kind" -v lo="$smallest" -v hi="$largest" '
            $2 == kind && $1 == lo { a = $3 } $2 == kind && $1 == hi { b = $3 }
            END { printf "%s: peak grows %.0f bytes per photo from %d to %d photos (target < 2048)\n",
                  kind, (b - a) * 1024 / (hi - lo), lo, hi }' "$results"
    done
fi
