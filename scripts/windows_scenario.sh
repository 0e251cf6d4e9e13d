#!/usr/bin/env bash
# The installed Windows program, as a clinic's computer would run it, under Wine on Xvfb:
#   scripts/windows_scenario.sh BUILD PREFIX
# installs build/windows/KavoruSystem-*-win64.exe silently into a fresh Wine prefix, makes a
# clinic with make_clinic, starts the installed Kavoru.exe (nothing of the build on its path),
# opens the clinic from the recent list, logs in, saves a prescription on Design Two and looks
# for its PDF on the Desktop of the Wine user (USERPROFILE\Desktop\Velmora_Prescriptions);
# then checks that the preferences are in the registry, uninstalls, and checks that the
# program is gone and the clinic's data stayed. Screenshots go to BUILD/scenario/.
set -euo pipefail
BUILD="$1"
PREFIX="$2"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$BUILD/scenario"
WINE_PREFIX="$BUILD/wine-install"
step() { echo "==> $*"; }
fail() { echo "scenario failed: $*" >&2; exit 1; }

installer="$(ls "$BUILD"/KavoruSystem-*-win64.exe | head -n1)"
[ -f "$installer" ] || fail "no installer in $BUILD (run: scripts/windows package)"
rm -rf "$OUT" && mkdir -p "$OUT"

export WINEPREFIX="$WINE_PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
step "A fresh Wine prefix (${WINE_PREFIX#"$ROOT"/})"
rm -rf "$WINE_PREFIX"
wineboot --init >/dev/null 2>&1
wineserver -w
user_dir="$(ls -d "$WINE_PREFIX"/drive_c/users/* | grep -v /Public | head -n1)"
for folder in Desktop Documents Downloads Music Pictures Videos; do
  if [ -L "$user_dir/$folder" ]; then rm "$user_dir/$folder"; mkdir -p "$user_dir/$folder"; fi
done
desktop="$user_dir/Desktop"

step "Installing $(basename "$installer") silently"
wine "$installer" /S >/dev/null 2>&1
wineserver -w
app_dir="$WINE_PREFIX/drive_c/Program Files/Kavoru System"
exe="$app_dir/bin/Kavoru.exe"
[ -f "$exe" ] || fail "Kavoru.exe is not in $app_dir/bin after the installation"
[ -f "$app_dir/Uninstall.exe" ] || fail "no uninstaller in $app_dir"

step "A clinic made by make_clinic (C:\\clinic\\demo.db, user doctor)"
mkdir -p "$WINE_PREFIX/drive_c/clinic"
WINEPATH="$(winepath -w "$PREFIX/bin");$(winepath -w "$(dirname "$(readlink -f "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")")");$(winepath -w "$(dirname "$(readlink -f "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")")" \
  wine "$BUILD/bench/make_clinic.exe" 'C:\clinic\demo.db' doctor "pass word" 20 >/dev/null 2>&1
[ -s "$WINE_PREFIX/drive_c/clinic/demo.db" ] || fail "make_clinic made no clinic file"

# English screens, and two clinics in the recent list (ours second), in the registry, where
# the program keeps its preferences.
key='HKCU\Software\Kavoru\Kavoru System'
wine reg add "$key" /v locale /t REG_SZ /d en /f >/dev/null 2>&1
wine reg add "$key" /v recent_databases_list /t REG_MULTI_SZ \
  /d 'other|C:\clinic\other.db\0demo|C:\clinic\demo.db' /f >/dev/null 2>&1
wineserver -w

step "Starting the installed Kavoru.exe on Xvfb"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  WINEPREFIX="$WINE_PREFIX" wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY="$display"
sleep 1
(cd "$app_dir/bin" && env -u WINEPATH wine "$exe" >"$OUT/kavoru.log" 2>&1) &
app=$!

shot() { import -display "$display" -window root "$OUT/$1.png"; }
# wait_window NAME: the first window whose name matches, within 60 s.
wait_window() {
  local id=""
  for _ in $(seq 1 120); do
    id="$(xdotool search --name "$1" 2>/dev/null | tail -n1)" && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.5
  done
  return 1
}
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep "${3:-1}"; }

main="$(wait_window 'Kavoru')" || { shot no-window; fail "no window of Kavoru.exe"; }
xdotool windowmove "$main" 0 0 windowsize "$main" 1400 900 2>/dev/null || true
sleep 4
shot 1-welcome

# The clinic's tile in the recent list opens the login dialog.
click "${KAVORU_TILE_X:-1080}" "${KAVORU_TILE_Y:-402}" 3
xdotool type --delay 40 "doctor"
xdotool key Tab
xdotool type --delay 40 "pass word"
sleep 1
shot 2-login
click "${KAVORU_LOGIN_X:-795}" "${KAVORU_LOGIN_Y:-552}" 6
shot 3-dashboard

# The sidebar's new prescription, Design Two by default.
click "${KAVORU_NEW_X:-120}" "${KAVORU_NEW_Y:-179}" 5
shot 4-design-two
click "${KAVORU_PATIENT_X:-560}" "${KAVORU_PATIENT_Y:-244}" 1
xdotool type --delay 40 "Wine Patient"
sleep 1
shot 5-typed
click "${KAVORU_SAVE_X:-1250}" "${KAVORU_SAVE_Y:-73}" 8
shot 6-saved

# The success message closes; the settings page, where the design is chosen.
click "${KAVORU_OK_X:-909}" "${KAVORU_OK_Y:-500}" 2
click "${KAVORU_SETTINGS_X:-91}" "${KAVORU_SETTINGS_Y:-809}" 4
shot 7-settings
# The calendar switch to Gregorian, saved: the program writes "is_shamsi" into the registry.
click "${KAVORU_SHAMSI_X:-1304}" "${KAVORU_SHAMSI_Y:-633}" 1
click "${KAVORU_SAVE_SETTINGS_X:-377}" "${KAVORU_SAVE_SETTINGS_Y:-728}" 3
shot 8-settings-saved

pdf="$(ls "$desktop/Velmora_Prescriptions"/"Wine Patient_"*.pdf 2>/dev/null | head -n1 || true)"
[ -n "$pdf" ] || fail "no PDF of the prescription in the Wine user's Desktop\\Velmora_Prescriptions"
step "The prescription's PDF: ${pdf#"$WINE_PREFIX"/}"
pdfinfo "$pdf" 2>/dev/null | grep -E '^(Pages|Page size)' || true

kill "$app" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
grep -q 'Kavoru System' "$WINE_PREFIX/user.reg" || fail "no preferences in the registry"
grep -q '"is_shamsi"="false"' "$WINE_PREFIX/user.reg" \
  || fail "the Gregorian calendar chosen in the settings is not in the registry"
step "The preferences are in the registry (HKCU\\Software\\Kavoru\\Kavoru System):"
sed -n '/Software\\\\Kavoru\\\\Kavoru System\]/,/^$/p' "$WINE_PREFIX/user.reg" | head -n 12

step "Uninstalling silently"
wine "$app_dir/Uninstall.exe" /S >/dev/null 2>&1
wineserver -w
sleep 3
[ ! -f "$exe" ] || fail "Kavoru.exe is still there after the uninstallation"
[ -s "$WINE_PREFIX/drive_c/clinic/demo.db" ] || fail "the uninstaller took the clinic file"
[ -f "$pdf" ] || fail "the uninstaller took the prescription's PDF"
step "The program is gone; the clinic file and the prescription's PDF stayed"
