#!/usr/bin/env bash
# Installs the build into a fresh prefix (with a space in it, for the entries' quoting) and
# runs what was installed from there: reverto's help, and the app against the simulator,
# which must take its plug-ins from the prefix and quit after its first frame.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"; }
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
echo "install test: passed"
