#!/usr/bin/env bash
# Compiler launcher of the builds: ccache, told that the checkout's own path
# does not matter (paths under it are hashed relative to the build folder,
# and the folder a compile runs in is left out), so every clone shares one
# cache. Headers freshly checked out are trusted by their content.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="include_file_mtime,include_file_ctime"
exec ccache "$@"
