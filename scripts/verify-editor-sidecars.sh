#!/usr/bin/env bash
# Checks what a RAW editor that keeps its own library (darktable) takes from
# our sidecars: for each sidecar profile, a small card is scanned, marked,
# given sidecars with `velmora-cli xmp --profile`, imported by the editor into
# a fresh library under a virtual screen, and the editor's stored stars,
# reject flag, colour label and tags are printed from that library.
#
#   scripts/verify-editor-sidecars.sh [BUILD_DIR]     (default: build)
#
# Needs the editor (scripts/install-deps.sh --verify-editors) and a build with
# velmora-cli and make_raw_shoot. Nothing outside a temporary folder is
# written; the folder is named at the end and kept for a closer look.
#
# The card: DSC01001, a RAW+JPEG pair marked 精选 5★; DSC01004, 精选 5★ with a
# red colour label;
# DSC01010, 废片; DSC01014, as the scan left it (较差 3★ with its tags).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/${1:-build}"
cli="$build/bin/velmora-cli"
make_raw="$build/bin/make_raw_shoot"
for tool in darktable xvfb-run sqlite3 "$cli" "$make_raw"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
sample="$top/sample_data/Tamsel-APP-202606"
work="$(mktemp -d -t velmora-editor-check.XXXXXX)"

# The card, shared by every profile.
mkdir -p "$work/pair-source" "$work/card"
cp "$sample/DSC01001.jpg" "$work/pair-source/"
"$make_raw" "$work/pair-source" "$work/pair" 600 400 >/dev/null
cp "$work/pair/jpeg/DSC01001.jpg" "$work/pair/raw/DSC01001.dng" "$work/card/"
cp "$sample/DSC01004.jpg" "$sample/DSC01010.jpg" "$sample/DSC01014.jpg" "$work/card/"
files=$(find "$work/card" -type f | wc -l)

id_of() {  # the catalogue id of a photo by file name
  "$cli" list --view all | awk -F'\t' -v name="$1" '$NF ~ "/" name "$" { print $1 }'
}

# The editor imports `folder` into a library of its own; it is stopped once
# the library holds every file and has stopped changing.
import_with_editor() {
  local folder=$1 library=$2 conf=$3
  setsid xvfb-run -a darktable --library "$library" --configdir "$conf" "$folder" \
    >"$conf.log" 2>&1 &
  local editor=$! last="" now=""
  for _ in $(seq 1 120); do
    sleep 1
    now=$(sqlite3 "$library" "select count(*), (select count(*) from tagged_images) from images" \
      2>/dev/null || true)
    if [ "${now%%|*}" = "$files" ] && [ "$now" = "$last" ]; then break; fi
    last=$now
  done
  kill -TERM -- "-$editor" 2>/dev/null || true
  wait "$editor" 2>/dev/null || true
  if [ "${now%%|*}" != "$files" ]; then
    echo "the editor imported ${now%%|*} of $files files; its output is in $conf.log" >&2
    exit 1
  fi
}

printf '%-9s %-14s %-5s %-8s %-6s %s\n' profile file stars rejected label tags
for profile in stem per-file; do
  dir="$work/$profile"
  mkdir -p "$dir"
  cp -r "$work/card" "$dir/card"
  export VELMORA_DATA_DIR="$dir/data"
  "$cli" scan "$dir/card" >/dev/null
  "$cli" set "$(id_of DSC01001.jpg)" --status selected --stars 5 >/dev/null
  "$cli" set "$(id_of DSC01004.jpg)" --status selected --stars 5 --label red >/dev/null
  "$cli" set "$(id_of DSC01010.jpg)" --status waste >/dev/null
  "$cli" xmp --view all --profile "$profile" >/dev/null
  import_with_editor "$dir/card" "$dir/library.db" "$dir/conf"
  # Stars are the low three bits of an image's flags, the reject flag the
  # next one; colour labels 0-3 are red, yellow, green, blue.
  sqlite3 -separator $'\t' "$dir/library.db" "
    attach '$dir/conf/data.db' as data;
    select i.filename, i.flags & 7, (i.flags & 8) != 0,
      coalesce((select group_concat(case c.color when 0 then 'red' when 1 then 'yellow'
                  when 2 then 'green' when 3 then 'blue' else c.color end)
                from color_labels c where c.imgid = i.id), '-'),
      coalesce((select group_concat(t.name, ', ') from tagged_images ti
                join data.tags t on t.id = ti.tagid
                where ti.imgid = i.id and t.name not like 'darktable|%'), '-')
    from images i order by i.filename" |
    while IFS=$'\t' read -r file stars rejected label tags; do
      printf '%-9s %-14s %-5s %-8s %-6s %s\n' "$profile" "$file" "$stars" \
        "$([ "$rejected" = 1 ] && echo yes || echo no)" "$label" "$tags"
    done
  # The editor rewrites the sidecars it read in its own layout: what our
  # next write would do to them.
  "$cli" xmp --view all --profile "$profile" --dry-run |
    tail -n 1 | sed "s/^/$profile after the import: /"
done
echo "cards, libraries and the editor's output: $work"
