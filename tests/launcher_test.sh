#!/usr/bin/env bash
# ./orifice in a copy of the program's sources: the first run builds the program, a run with
# nothing changed builds nothing, and a run after one file of a product folder changed (a source,
# a header or a CMakeLists.txt in turn), or one of the files at the root, builds again. Each build
# is seen by the launcher's call of cmake, through a cmake first on PATH that notes it; after the
# first, real build it only notes a build, since what is asked here is whether the launcher builds.
# Arguments: the source tree, the cmake to run.
set -euo pipefail
source_dir="$1"
real_cmake="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

root_files=(product-folders CMakeLists.txt CMakePresets.json main.cpp options.cpp options.hpp)
mapfile -t folders < <(grep -v '^#' "$source_dir/product-folders" | tr ' ' '\n' | grep .)
mkdir "$work/tree" "$work/bin"
(cd "$source_dir" && cp -R orifice "${root_files[@]}" include "${folders[@]}" "$work/tree/")
cat >"$work/bin/cmake" <<EOF
#!/bin/sh
echo "\$*" >>"$work/calls"
if [ "\$1" = --build ] && [ -x "$work/tree/build-program/orifice" ]; then exit 0; fi
exec "$real_cmake" "\$@"
EOF
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH"

failures=0
# Runs ./orifice --version from another directory; says whether it built (called cmake --build).
builds() {
    rm -f "$work/calls"
    local version
    version="$(cd "$work" && tree/orifice --version 2>"$work/err")" || { cat "$work/err"; return 2; }
    [ "${version%% *}" = orifice ] || { echo "--version printed: $version"; return 2; }
    [ -f "$work/calls" ] && grep -q -- '--build --preset program' "$work/calls"
}
expect() {
    local what="$1" want="$2" got=no
    if builds; then got=yes; elif [ $? -eq 2 ]; then got=failed; fi
    if [ "$got" != "$want" ]; then
        echo "FAILED: $what: built $got, expected $want"
        failures=$((failures + 1))
    fi
    # The next change is then newer than the program, whether this run relinked it or not.
    touch "$work/tree/build-program/orifice"
}
# Touches a file of the tree until it is newer than the program (a file system's clock may tick
# slower than the runs).
change() {
    touch "$work/tree/$1"
    while ! [ "$work/tree/$1" -nt "$work/tree/build-program/orifice" ]; do
        sleep 0.01
        touch "$work/tree/$1"
    done
}

expect "the first run" yes
expect "a run with nothing changed" no
kinds=('*.cpp' '*.hpp' CMakeLists.txt)
for i in "${!folders[@]}"; do
    folder="${folders[$i]}"
    file="$(cd "$work/tree/$folder" && find . -maxdepth 1 -name "${kinds[$((i % 3))]}" | sort | head -n 1)"
    [ -n "$file" ] || file="$(cd "$work/tree/$folder" && find . -maxdepth 1 -name '*.cpp' | sort | head -n 1)"
    change "$folder/$file"
    expect "$folder/${file#./} changed" yes
done
for file in "${root_files[@]}"; do
    change "$file"
    expect "$file changed" yes
done
# The C++ library's header is none of the program's sources.
change include/orifice/orifice.hpp
expect "include/orifice/orifice.hpp changed" no
[ "$failures" -eq 0 ] && echo "the launcher built when each of ${#folders[@]} folders and ${#root_files[@]} root files changed"
exit "$failures"
