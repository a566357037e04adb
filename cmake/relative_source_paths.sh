#!/usr/bin/env bash
# relative_source_paths.sh SOURCE_DIR COMPILER ARGS...: runs the compiler with
# every path below SOURCE_DIR written relative to the build folder it runs in
# (../../quorrel/src/x.cpp from build/win32-clang), and maps that prefix away
# in the debug information (quorrel/src/x.cpp). clang 14 records its whole
# command line in the CodeView debug information, and CMake writes absolute
# paths: so two checkouts in two folders, each built in its own build/<preset>,
# give the same objects and the same PDB.
set -euo pipefail
source_dir=$1
shift
relative=$(realpath -m --relative-to="$(pwd -P)" "$(realpath -m "$source_dir")")
words=()
for word in "$@"; do
  words+=("${word//"$source_dir/"/"$relative/"}")
done
exec "${words[@]}" "-ffile-prefix-map=$relative/="
