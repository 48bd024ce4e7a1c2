#!/usr/bin/env bash
# Rebuilds the demo photo set sample_data/Tamsel-APP-202606 from photos in
# Debian's archive (see the README in that folder for sources and licences).
#
# Downloads python3-skimage and mate-backgrounds with `apt-get download` into
# a temporary folder and unpacks them there; neither is installed. Needs
# apt-get (with package lists: run `apt-get update` once), dpkg-deb and
# ImageMagick's convert (in scripts/install-deps.sh --tests).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$top/sample_data/Tamsel-APP-202606"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# As root, apt would hand the download to its own user, who cannot write here.
(cd "$work" && apt-get download -q -o APT::Sandbox::User="$(id -un)" python3-skimage mate-backgrounds >/dev/null)
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
skimage="$work/root/usr/lib/python3/dist-packages/skimage/data"
mate="$work/root/usr/share/backgrounds/mate"

# Everything but the README is rebuilt.
mkdir -p "$out/第二天"
find "$out" -type f ! -name README.md -delete
# The MATE photos are under the GPL, whose text goes with them.
cp /usr/share/common-licenses/GPL-2 "$out/COPYING.GPL-2"

# photo SOURCE TARGET [convert options...]: a camera-like JPEG, at most
# 1600 px on its long side, without metadata.
photo() {
  local source="$1" target="$2"; shift 2
  convert "$source" -auto-orient -resize '1600x1600>' -strip "$@" -quality 85 "$out/$target"
}
# variant BASE TARGET [convert options...]: another shot made from one
# already in the set.
variant() {
  local base="$1" target="$2"; shift 2
  convert "$out/$base" "$@" -strip "$out/$target"
}

# Distinct good shots.
photo "$skimage/astronaut.png"            DSC01001.jpg
photo "$skimage/coffee.png"               DSC01002.jpg
photo "$skimage/chelsea.png"              DSC01003.jpg
photo "$skimage/rocket.jpg"               DSC01004.jpg
photo "$mate/nature/YellowFlower.jpg"     DSC01005.jpg
photo "$mate/nature/LadyBird.jpg"         DSC01006.jpg
photo "$mate/nature/Garden.jpg"           DSC01007.jpg
photo "$mate/nature/TwoWings.jpg"         DSC01008.jpg
photo "$mate/nature/Dune.jpg"             DSC01009.jpg
photo "$skimage/camera.png"               DSC01010.jpg
photo "$mate/nature/Aqua.jpg"             第二天/DSC02001.jpg

# Exact copies under other names, and one under its own name in the subfolder.
cp "$out/DSC01002.jpg" "$out/DSC01002 (1).jpg"
cp "$out/DSC01005.jpg" "$out/DSC01005 拷贝.jpg"
cp "$out/DSC01003.jpg" "$out/DSC01003 副本.jpg"
cp "$out/DSC01009.jpg" "$out/DSC01009 copy 2.jpg"
cp "$out/DSC01001.jpg" "$out/封面.jpg"
cp "$out/DSC01006.jpg" "$out/第二天/DSC01006.jpg"

# Near-identical shots: the same scene smaller, or recompressed harder.
variant DSC01007.jpg DSC01007_web.jpg -resize 800x800 -quality 80
variant DSC01005.jpg DSC01011.jpg -resize 1280x1280 -quality 60

# Failed shots of scenes that are in the set: under-exposed, out of focus.
variant DSC01006.jpg DSC01012.jpg -gamma 0.45 -evaluate multiply 0.55 -quality 85
variant DSC01008.jpg "DSC01008 (2).jpg" -blur 0x6 -quality 85

# Failed shots on their own: severely blurred, over-exposed, camera shake,
# under-exposed.
photo "$mate/nature/FreshFlower.jpg"      DSC01013.jpg -blur 0x12
photo "$mate/nature/Blinds.jpg"           DSC01014.jpg +level 55%,100% -evaluate multiply 1.15
photo "$mate/nature/RainDrops.jpg"        第二天/DSC02002.jpg -motion-blur 0x25+30
photo "$mate/nature/GreenMeadow.jpg"      第二天/DSC02003.jpg -gamma 0.4 -evaluate multiply 0.45

# Empty scenes, recognised by the words in their names.
photo "$mate/nature/Storm.jpg"            场景_venue.jpg
photo "$mate/nature/Wood.jpg"             布置_detail.jpg

# A file that only pretends to be a photo.
printf 'not a photo\n' >"$out/第二天/DSC02099.jpg"

du -sh "$out"
