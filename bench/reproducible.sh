#!/usr/bin/env bash
# Whether a release is the same bytes every time: makes the release of one commit with
# scripts/release in fresh clones in two folders, one after the other, and compares every
# file. With --against, makes it once and compares with a release made before (a published
# one, or an earlier run's folder).
#
#   bench/reproducible.sh [--against DIR] [REF]
#
# REF is a release tag or any commit (HEAD by default). A commit without a release tag is
# tagged with the version of its CMakeLists.txt in the clones only. Each build takes the
# whole build of the programs and recordings without ccache, several minutes on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
against=""
if [ "${1:-}" = "--against" ]; then against=$(cd "$2" && pwd); shift 2; fi
ref=${1:-HEAD}
commit=$(git rev-parse --verify "$ref^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/clatterbox-reproducible-XXXXXX")
trap 'rm -rf "$work"' EXIT

# One release of the commit, from a clone in a folder of the given name.
release() {
  local folder=$work/$1
  git clone -q --no-local "$top" "$folder/clatterbox"
  git -C "$folder/clatterbox" checkout -q "$commit"
  if ! git -C "$folder/clatterbox" describe --tags --exact-match --match 'v[0-9]*' HEAD >/dev/null 2>&1; then
    local version
    version=$(sed -n 's/^project(Clatterbox VERSION \([0-9.]*\).*/\1/p' "$folder/clatterbox/CMakeLists.txt")
    git -C "$folder/clatterbox" tag "v$version"
  fi
  echo "== release in $folder, started $(date -u +%H:%M:%S)"
  local started=$SECONDS
  "$folder/clatterbox/scripts/release" --out "$folder/out" | sed 's/^/   /'
  echo "== made in $((SECONDS - started)) s"
}

release first-folder
if [ -n "$against" ]; then
  second=$against
else
  # A later time, so that nothing of the clock can agree by chance.
  sleep 61
  release second-folder-with-a-longer-name
  second=$work/second-folder-with-a-longer-name/out
fi
first=$work/first-folder/out

echo
status=0
for file in $( (cd "$first" && ls; cd "$second" && ls) | sort -u); do
  if cmp -s "$first/$file" "$second/$file"; then
    echo "same bytes: $file"
  else
    echo "DIFFERENT:  $file"
    status=1
    if command -v diffoscope >/dev/null && [ -f "$first/$file" ] && [ -f "$second/$file" ]; then
      diffoscope --text - "$first/$file" "$second/$file" | head -60 || true
    fi
  fi
done
if ((status)); then
  echo "Reproducible: NOT met (the two releases differ)"
else
  echo "Reproducible: met (every file of both releases is the same bytes)"
fi
exit "$status"
