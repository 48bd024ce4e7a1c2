#!/usr/bin/env bash
# Fails when a folder of engine/ or desktop/ includes a header of a folder
# above it, names a header without its folder, or when the engine includes
# Qt. The engine's folders, bottom up:
#   platform < domain < analysis < catalogue < scan, library
# (scan and library sit side by side: neither includes the other).
# The window's folders, bottom up, each above the whole engine:
#   look, input, background < grid < viewer < window
# (look, input and background sit side by side).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
engine="platform domain analysis catalogue scan library"
declare -A engine_below=(
  [platform]=""
  [domain]="platform"
  [analysis]="platform domain"
  [catalogue]="platform domain analysis"
  [scan]="platform domain analysis catalogue"
  [library]="platform domain analysis catalogue"
)
declare -A desktop_below=(
  [look]="$engine"
  [input]="$engine"
  [background]="$engine"
  [grid]="$engine look input background"
  [viewer]="$engine look input background grid"
  [window]="$engine look input background grid viewer"
  [translations]=""  # the .ts files: no code, so nothing to include
)
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
named='["<]([^">]*)[">]'
status=0

# check_tree TREE BELOW: every folder of TREE/ is a key of the array named
# BELOW, whose value lists the folders it may include besides itself.
check_tree() {
  local tree="$1"
  local -n below="$2"
  local folders dir folder allowed file line text included
  folders="$(IFS='|'; echo "${!below[*]}|${engine// /|}")"
  for dir in "$top/$tree"/*/; do
    folder="$(basename "$dir")"
    if [[ -z "${below[$folder]+known}" ]]; then
      echo "$tree/$folder: a folder missing from scripts/check-layers.sh"
      status=1
      continue
    fi
    allowed=" $folder ${below[$folder]} "
    while IFS=: read -r file line text; do
      [[ "$text" =~ $named ]]
      included="${BASH_REMATCH[1]}"
      if [[ "$included" != */* || "$allowed" != *" ${included%%/*} "* ]]; then
        echo "${file#"$top"/}:$line: includes \"$included\"; $tree/$folder may include only: $folder${below[$folder]:+ ${below[$folder]}}"
        status=1
      fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' "$include\"|$include<($folders)/" "$dir" || true)
  done
}

check_tree engine engine_below
check_tree desktop desktop_below
if grep -rnE --include='*.h' --include='*.cpp' "$include<Q" "$top/engine"; then
  echo "the engine must not include Qt"
  status=1
fi
exit "$status"
