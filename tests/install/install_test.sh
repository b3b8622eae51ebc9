#!/usr/bin/env bash
# Installs the build into a fresh prefix (with a space in it, for the entries' quoting) and
# runs what was installed from there: reverto's help, and the app against the simulator,
# which must take its plug-ins from the prefix and quit after its first frame.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
sim_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; for f in "$work"/*.log; do echo "--- $f"; tail -n 40 "$f"; done >&2; exit 1; }

prefix="$work/pre fix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || fail "cmake --install failed"

for f in bin/orvanta_app bin/reverto lib/orvanta/libbackdrop_sentry.so lib/orvanta/libsoundbridge.so lib/orvanta/libwebengine_module.so \
         share/applications/orvanta.desktop share/applications/orvanta-quviodesktop.desktop \
         share/icons/hicolor/scalable/apps/orvanta.svg; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
grep -qxF "Exec=\"$prefix/bin/orvanta_app\" %u" "$prefix/share/applications/orvanta-quviodesktop.desktop" \
  || fail "the scheme handler does not name the installed binary"
grep -qxF "MimeType=x-scheme-handler/quviodesktop;" "$prefix/share/applications/orvanta-quviodesktop.desktop" \
  || fail "the scheme handler has no scheme"
grep -qxF "Exec=\"$prefix/bin/orvanta_app\"" "$prefix/share/applications/orvanta.desktop" \
  || fail "the desktop entry does not name the installed binary"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/orvanta.desktop" "$prefix/share/applications/orvanta-quviodesktop.desktop" \
    || fail "a desktop entry is not valid"
fi

# A plain prefix: its paths are written bare, since xdg-open's generic road (a plain window
# manager, no desktop's helper) takes quotes as part of the program's name.
plain="$work/plain"
cmake --install "$build" --prefix "$plain" > "$work/install-plain.log" 2>&1 || fail "cmake --install into a plain prefix failed"
grep -qxF "Exec=$plain/bin/orvanta_app %u" "$plain/share/applications/orvanta-quviodesktop.desktop" \
  || fail "the scheme handler of a plain prefix is quoted"
grep -qxF "Exec=$plain/bin/orvanta_app" "$plain/share/applications/orvanta.desktop" \
  || fail "the desktop entry of a plain prefix is quoted"
for entry in orvanta.desktop orvanta-quviodesktop.desktop; do
  grep -qxF "Name[zh_CN]=Quvio桌面端" "$plain/share/applications/$entry" || fail "$entry has no Chinese name"
done
grep -qxF "Comment[zh_CN]=快讯、行情与图表" "$plain/share/applications/orvanta.desktop" || fail "no Chinese comment"

"$prefix/bin/reverto" --help > "$work/reverto.log" 2>&1 || fail "reverto --help did not exit 0"
grep -q "^Usage: reverto" "$work/reverto.log" || fail "reverto --help printed no usage"

home="$work/home"
mkdir -p "$home" "$work/run" && chmod 700 "$work/run"
"$build/tools/sim/quvio-sim" --ports-file "$work/sim.ports" > "$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do [ -s "$work/sim.ports" ] && break; sleep 0.1; done
[ -s "$work/sim.ports" ] || fail "the simulator wrote no ports file"
set -a; . "$work/sim.ports"; set +a
# Nothing may come from the build folder: no plug-in folder of its own, an empty cwd.
(cd "$home" && env -u ORVANTA_PLUGIN_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
   XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/run" \
   QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
   timeout 120 "$prefix/bin/orvanta_app" --quit-after-first-frame > "$work/app.log" 2>&1) \
  || fail "the installed app did not quit cleanly after its first frame"
for plugin in backdrop_sentry soundbridge; do
  grep -qF "plugin $plugin loaded from $prefix/lib/orvanta/lib$plugin.so" "$work/app.log" \
    || fail "the installed app did not load $plugin from the prefix"
done

# The installed copy running for a user whose autostart entry a build folder wrote: the URL
# handler and the autostart entry both name the installed binary, and a callback URL opened
# through xdg-open's generic road reaches the running app.
home2="$work/home2"
mkdir -p "$home2/.config/autostart" "$work/run2" && chmod 700 "$work/run2"
printf '[Desktop Entry]\nType=Application\nName=Quvio\nExec=%s\nX-GNOME-Autostart-enabled=true\nTerminal=false\n' \
  "$build/src/app/orvanta_app" > "$home2/.config/autostart/orvanta.desktop"
user_env=(HOME="$home2" XDG_CONFIG_HOME="$home2/.config" XDG_DATA_HOME="$home2/.local/share"
          XDG_CACHE_HOME="$home2/.cache" XDG_RUNTIME_DIR="$work/run2" XDG_CONFIG_DIRS="$work/etc-xdg"
          XDG_DATA_DIRS="$work/no-share" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy PATH="$PATH")
for v in $(sed -n 's/^\([A-Z_]*\)=.*/\1/p' "$work/sim.ports"); do user_env+=("$v=${!v-}"); done
(cd "$home2" && exec env -i "${user_env[@]}" "$plain/bin/orvanta_app" > "$work/app2.log" 2>&1) &
app_pid=$!
handler="$home2/.local/share/applications/orvanta-quviodesktop.desktop"
for _ in $(seq 1 300); do
  grep -qs "x-scheme-handler/quviodesktop=orvanta-quviodesktop.desktop" "$home2/.config/mimeapps.list" \
    && [ -S "$work/run2/quvio-instance" ] \
    && grep -qxF "Exec=$plain/bin/orvanta_app" "$home2/.config/autostart/orvanta.desktop" && break
  kill -0 "$app_pid" 2>/dev/null || fail "the installed app ended early"
  sleep 0.2
done
grep -qxF "Exec=$plain/bin/orvanta_app %u" "$handler" || fail "the user's URL handler does not name the running copy"
grep -qxF "Exec=$plain/bin/orvanta_app" "$home2/.config/autostart/orvanta.desktop" \
  || fail "the autostart entry still names the copy that enabled it"
[ -S "$work/run2/quvio-instance" ] || fail "the installed app holds no instance channel"
# Generic road: no desktop named and a display that answers nothing (xdg-open wants one to
# ask for a scheme's handler); xdg-open then runs the handler's Exec line itself.
env -i "${user_env[@]}" DISPLAY=:65000 timeout 60 xdg-open "quviodesktop://login-callback?success=true&code=generic-road" \
  > "$work/xdg-open.log" 2>&1 || fail "xdg-open failed on its generic road"
grep -qF "协议URL已发送到已运行实例" "$work/xdg-open.log" || fail "the callback did not reach the running app through xdg-open"
echo "install test: passed"
