#!/usr/bin/env bash
# The Debian packages as Debian's own checker sees them: cpack over a build into a scratch
# folder, then lintian on both packages. Any error or warning fails. The packages need no
# override; one would be installed as usr/share/lintian/overrides/<package>, a "# reason"
# line above each tag, and is shown here (--show-overrides).
#
#   packaging/check_packages.sh BUILD_FOLDER
set -euo pipefail
build=$1
command -v lintian >/dev/null || { echo "lintian is not installed (scripts/setup installs it)" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/clatterbox-lintian-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "cpack could not make the packages" >&2; exit 1; }
packages=("$scratch"/clatterbox_*.deb "$scratch"/clatterbox-scoreserver_*.deb)
for package in "${packages[@]}"; do
  [ -f "$package" ] || { echo "cpack made no $(basename "$package")" >&2; exit 1; }
done
lintian --fail-on error,warning --show-overrides --display-info "${packages[@]}"
echo "lintian: no error and no warning on $(basename -a "${packages[@]}" | tr '\n' ' ')"
