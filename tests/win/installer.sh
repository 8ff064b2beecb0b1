#!/usr/bin/env bash
# The Windows installer under Wine, in a copy of the build's Wine prefix: installs silently,
# puts the files, the installed mark, the Start-menu entries and the uninstall entry in
# place; the installed game starts and keeps the player's files under %APPDATA%\Clatterbox;
# the silent uninstaller removes everything it installed and leaves the player's files.
#
#   installer.sh <setup.exe> <the build's Wine prefix>
set -euo pipefail
setup=$1 base_prefix=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/cb-installer-XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

cp -a "$base_prefix" "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
drive=$WINEPREFIX/drive_c
folder=$drive/Program\ Files/Clatterbox
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Clatterbox
appdata=$(ls -d "$drive"/users/*/AppData/Roaming | head -n 1)
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Clatterbox'

# --- install ---
timeout 120 wine "$setup" /S || fail "the installer ended with status $?"
for file in clatterbox.exe OpenAL32.dll alsoft.ini README.txt LICENSE.txt Uninstall.exe clatterbox-installed \
            gameIntro.wav licenses/SDL2.txt; do
  [ -f "$folder/$file" ] || fail "the installer did not install $file"
done
for entry in Clatterbox.lnk "Read me.lnk" "Uninstall Clatterbox.lnk"; do
  [ -f "$menu/$entry" ] || fail "no Start-menu entry $entry"
done
timeout 30 wine reg query "$uninstall_key" /v DisplayVersion | grep -q DisplayVersion ||
  fail "no uninstall entry in the registry"
installed_files=$(find "$folder" -type f | wc -l)
echo "installed $installed_files files; Start-menu entries and the uninstall entry are there"

# --- the installed game starts, with its files under %APPDATA% ---
rm -rf "$appdata/Clatterbox"
timeout 60 wine "$folder/clatterbox.exe" --version >"$work/version.txt" 2>&1 || fail "clatterbox.exe --version failed"
grep -q "[0-9]" "$work/version.txt" || fail "the installed game did not tell its version: $(cat "$work/version.txt")"
# The first start of the installed game makes the player's folder and profile; without a
# display and sound it still gets that far before it says why it cannot play.
ALSOFT_DRIVERS=null timeout 60 wine "$folder/clatterbox.exe" >"$work/start.txt" 2>&1 || true
[ -d "$appdata/Clatterbox" ] || fail "the installed game made no folder under %APPDATA%: $(cat "$work/start.txt")"
printf 'my own notes\r\n' >"$appdata/Clatterbox/keep-me.txt"
player_files=$(find "$appdata/Clatterbox" -type f | wc -l)
[ "$(find "$folder" -type f | wc -l)" -eq "$installed_files" ] || fail "the installed game wrote into its program folder"
echo "the installed game started and keeps its $player_files files in %APPDATA%\\Clatterbox"

# --- uninstall ---
# The uninstaller copies itself away and goes on from there, so its end is waited for.
timeout 120 wine "$folder/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
for _ in $(seq 120); do
  [ -e "$folder" ] || [ -e "$menu" ] || break
  sleep 0.5
done
[ ! -e "$folder" ] || fail "the uninstaller left $(find "$folder" | head -n 5)"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
# The registry entry goes last.
for _ in $(seq 10); do
  timeout 30 wine reg query "$uninstall_key" >/dev/null 2>&1 || break
  sleep 0.5
done
if timeout 30 wine reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstall entry stayed"; fi
[ "$(find "$appdata/Clatterbox" -type f | wc -l)" -eq "$player_files" ] || fail "the uninstaller touched the player's files"
[ -f "$appdata/Clatterbox/keep-me.txt" ] || fail "the uninstaller removed the player's own file"
echo "the uninstaller removed all it installed and left the player's $player_files files"
