#!/usr/bin/env bash
# Installs the build into a fresh prefix and plays from there: the binary, its content, the
# desktop entry naming the installed binary, and the icon; the installed game must read the
# installed content (a title changed there shows), not the source tree's.
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/pt-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install_test: $*" >&2; exit 1; }
for f in bin/pastel-town share/pastel-town/content/scenes/index.json share/applications/pastel-town.desktop \
         share/icons/hicolor/scalable/apps/pastel-town.svg; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
grep -qx "Exec=$prefix/bin/pastel-town" "$prefix/share/applications/pastel-town.desktop" ||
  fail "the desktop entry does not start $prefix/bin/pastel-town"
grep -qx "Icon=pastel-town" "$prefix/share/applications/pastel-town.desktop" || fail "no icon named"
ls "$prefix"/share/pastel-town/content/Sprites/*.png >/dev/null 2>&1 || fail "the rasterised pictures were not installed"

sed -i 's/"Pastel Town"/"Installed Town"/' "$prefix/share/pastel-town/content/scenes/Splash.json"
cat > "$prefix/check.pts" <<'PTS'
scene Splash
frames 1
expect text Canvas/TitleCard/Title == "Installed Town"
tap Canvas/Play
frames 3
expect store coins == 200
PTS
cd /
env -u PT_CONTENT "$prefix/bin/pastel-town" --headless --script "$prefix/check.pts" --data-dir "$prefix/data" --fresh
