#!/usr/bin/env bash
# Fails when a VST3 bundle's library has an unresolved dependency or one inside the source or build tree.
# Usage: check-bundle-dependencies.sh <source dir> <build dir> <bundle.vst3>...
set -euo pipefail
source_dir="$1"; build_dir="$2"; shift 2
status=0
for bundle in "$@"; do
    found=0
    while IFS= read -r -d '' library; do
        report="$(ldd "$library")"
        if grep -q "not found" <<<"$report"; then
            echo "unresolved in $library:"; grep "not found" <<<"$report"; status=1
        fi
        if grep -q -e "$source_dir" -e "$build_dir" <<<"$report"; then
            echo "depends on the build machine's tree: $library"; grep -e "$source_dir" -e "$build_dir" <<<"$report"; status=1
        fi
        found=1
        echo "checked: $library"
    done < <(find "$bundle/Contents" -name "*.so" -print0)
    if [ "$found" -eq 0 ]; then
        echo "no library in $bundle"; status=1
    fi
done
exit $status
