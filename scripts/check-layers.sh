#!/usr/bin/env bash
# Checks that the libraries stay below the programs built from them: no file
# under lib/ includes a header from shell/, pipeline/, display/ or tools/, and
# no CMake list under lib/ names a library that one of those folders defines.
# Prints every offending line and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

upper='shell|pipeline|display|tools'
status=0

# Includes, quoted or angled, also through a relative path.
include_re="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\\.\\./)*($upper)/"
while IFS= read -r hit; do
    echo "check-layers: a library includes from above it: $hit" >&2
    status=1
done < <(grep -rnE "$include_re" lib | sort || true)

# Libraries that the upper folders define.
mapfile -t targets < <(
    grep -rhoE --include=CMakeLists.txt --include='*.cmake' \
        '(vl_add_library|add_library)\([[:space:]]*[A-Za-z0-9_.+-]+' shell pipeline display tools 2>/dev/null |
        sed -E 's/.*\([[:space:]]*//' | sort -u
)

if [ ${#targets[@]} -gt 0 ]; then
    target_re="(^|[^A-Za-z0-9_])($(printf '%s|' "${targets[@]}" | sed 's/|$//'))([^A-Za-z0-9_]|$)"
    while IFS= read -r list_file; do
        # Comments are dropped before matching, so a list may name the
        # programs that use its library.
        while IFS= read -r hit; do
            echo "check-layers: a library links one of the programs' libraries: $list_file:$hit" >&2
            status=1
        done < <(sed -E 's/(^|[[:space:]])#.*$//' "$list_file" | grep -nE "$target_re" || true)
    done < <(find lib \( -name CMakeLists.txt -o -name '*.cmake' \) | sort)
fi

exit $status
