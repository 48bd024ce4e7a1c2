#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build and run; with --tests,
# also what its tests, sanitizer builds and benchmarks need; with
# --verify-editors, the editor that scripts/verify-editor-sidecars.sh checks
# our sidecars against (no test needs it).
# Idempotent: does nothing when every package is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libgl-dev
  qt6-tools-dev qt6-l10n-tools  # lupdate and lrelease: the English texts are checked and built with the program
  qt6-translations-l10n libqt6svg6  # Chinese standard dialogs; the SVG icon
  libvips-dev libjpeg62-turbo-dev libraw-dev libheif-dev
  libwebp-dev libtiff-dev libdeflate-dev  # checks image data that the decoders read past without complaint
  libexiv2-dev  # photo facts
  libexpat1-dev  # editing XMP sidecars in place
  libdlib-dev libdlib-data  # faces: the detector and the 68-point landmark model
  libsqlite3-dev libsqlitecpp-dev
  libssl-dev libicu-dev
  libcli11-dev nlohmann-json3-dev
  fonts-noto-cjk
)

TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  ccache lld  # a compiler cache and a fast linker, used by every build when present
  clang libclang-rt-14-dev llvm  # the clang builds; the sanitizers' runtimes and their reports' symbolizer
  clang-format  # the format check
  exiv2  # the tool reads sidecars back
  xvfb xauth x11-utils imagemagick xdotool  # looking at the window as a user does
  libjpeg-turbo-progs time
  mate-backgrounds  # real photos for the scan benchmark's corpus
)
VERIFY_EDITOR_PACKAGES=(
  darktable  # reads our sidecars on import into its own library
  xvfb xauth sqlite3  # runs it without a screen; reads what its library took
)
for option in "$@"; do
  case "$option" in
    --tests) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
    --verify-editors) PACKAGES+=("${VERIFY_EDITOR_PACKAGES[@]}") ;;
    *) echo "unknown option: $option (--tests, --verify-editors)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
# One line per step on the screen; apt's own output goes to a log, named
# (with its last lines) when a step fails.
log="$(mktemp -t velmora-install.XXXXXX.log)"
step() {
  echo "$1" >&2
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo "failed; apt's output is in $log. Its last lines:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}
export DEBIAN_FRONTEND=noninteractive
step "Updating the package lists..." $SUDO apt-get update -q
step "Installing ${#missing[@]} packages: ${missing[*]}" \
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
rm -f "$log"
