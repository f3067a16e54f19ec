#!/usr/bin/env bash
# Fails unless every deliverable carries the fonts' licence notices, the same files as in the source tree: a
# VST3 bundle in Contents/Resources, the standalone program beside it.
# Usage: check-font-notices.sh <notices dir> <program> <bundle.vst3>...
set -uo pipefail
notices_dir="$1"; program="$2"; shift 2
status=0
check_folder() {
    local folder="$1" what="$2" found=0
    for notice in "$notices_dir"/*-OFL.txt; do
        found=1
        name="$(basename "$notice")"
        if ! cmp -s "$notice" "$folder/$name"; then
            echo "missing or different in $what: $name"; status=1
        fi
    done
    [ "$found" -eq 1 ] || { echo "no notices in $notices_dir"; status=1; }
    echo "checked: $what"
}
check_folder "$(dirname "$program")" "$program"
for bundle in "$@"; do
    check_folder "$bundle/Contents/Resources" "$bundle"
done
exit $status
