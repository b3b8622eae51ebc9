#!/bin/bash
# The libraries the app opens at run time are named by the package's own dependencies: no link names
# them, so the package tools cannot find them by themselves.
# usage: package_depends_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
sonames=$(grep -ohE '"lib[A-Za-z0-9_.+-]+\.so\.[0-9]+"' "$src"/src/sdl2/*.h | tr -d '"' | sort -u)
[ -n "$sonames" ] || { echo "no library opened at run time was found in the sources"; exit 1; }
status=0
for so in $sonames; do
  owner=$(dpkg -S "*/$so" 2>/dev/null | head -n1 | cut -d: -f1) || true
  if [ -z "$owner" ]; then
    echo "skip: $so is not installed here, so its package is unknown"
    continue
  fi
  if ! grep -qE "(^|, *)$owner( |,|\$)" <<<"$depends"; then
    echo "$so is opened at run time, but the package does not depend on $owner (depends: '$depends')"
    status=1
  fi
done
exit $status
