#!/usr/bin/env bash
# Fails when an engine folder includes a header of a folder above it, names
# a header without its folder, or includes Qt. The folders, bottom up:
#   platform < domain < analysis < catalogue < scan, library
# (scan and library sit side by side: neither includes the other).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
declare -A below=(
  [platform]=""
  [domain]="platform"
  [analysis]="platform domain"
  [catalogue]="platform domain analysis"
  [scan]="platform domain analysis catalogue"
  [library]="platform domain analysis catalogue"
)
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
named='["<]([^">]*)[">]'
folders="$(IFS='|'; echo "${!below[*]}")"
status=0
for dir in "$top"/engine/*/; do
  folder="$(basename "$dir")"
  if [[ -z "${below[$folder]+known}" ]]; then
    echo "engine/$folder: a folder missing from scripts/check-layers.sh"
    status=1
    continue
  fi
  allowed=" $folder ${below[$folder]} "
  while IFS=: read -r file line text; do
    [[ "$text" =~ $named ]]
    included="${BASH_REMATCH[1]}"
    if [[ "$included" != */* || "$allowed" != *" ${included%%/*} "* ]]; then
      echo "${file#"$top"/}:$line: includes \"$included\"; engine/$folder may include only: $folder${below[$folder]:+ ${below[$folder]}}"
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' "$include\"|$include<($folders)/" "$dir" || true)
done
if grep -rnE --include='*.h' --include='*.cpp' "$include<Q" "$top/engine"; then
  echo "the engine must not include Qt"
  status=1
fi
exit "$status"
