#!/bin/sh
# Installs the build into a scratch folder as `cmake --install` would for a user, and
# checks that the desktop finds the program: the entry and the metainfo pass their
# formats' validators, and the icon, the helper and the udev rule are where the
# entry, the program and udev look for them.
# Usage: check-install.sh <build folder>
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=/usr

DESTDIR="$scratch" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$scratch$prefix"

fail() { echo "FAIL: $*" >&2; exit 1; }
for file in \
    bin/ardelo-config \
    bin/ardelo-cli \
    libexec/ardelo-config/ardelo-udev-install \
    lib/udev/rules.d/60-ardelo.rules \
    share/applications/es.ardelo.Config.desktop \
    share/metainfo/es.ardelo.Config.metainfo.xml \
    share/icons/hicolor/scalable/apps/ardelo-config.svg \
    share/doc/ardelo-config/copyright \
    share/doc/ardelo-config/changelog.gz \
    share/man/man1/ardelo-config.1.gz \
    share/man/man1/ardelo-cli.1.gz \
    share/bash-completion/completions/ardelo-cli
do
    [ -f "$root/$file" ] || fail "$file not installed"
done
[ -x "$root/bin/ardelo-config" ] || fail "the program is not executable"
# The command line runs without a display, and without the widget libraries.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/bin/ardelo-cli" --version >/dev/null \
    || fail "ardelo-cli does not start without a display"
if ldd "$root/bin/ardelo-cli" | grep -q 'libQt6\(Widgets\|Gui\)'; then
    fail "ardelo-cli links the widget libraries"
fi

bash -n "$root/share/bash-completion/completions/ardelo-cli" || fail "the completion is not bash"

desktop-file-validate "$root/share/applications/es.ardelo.Config.desktop" \
    || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/es.ardelo.Config.metainfo.xml" \
    || fail "appstreamcli validate"
grep -q '^Icon=ardelo-config$' "$root/share/applications/es.ardelo.Config.desktop" \
    || fail "the entry names another icon"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
    "$root/share/metainfo/es.ardelo.Config.metainfo.xml" || fail "metainfo licence"
grep -q '^License: GPL-3.0-or-later$' "$root/share/doc/ardelo-config/copyright" \
    || fail "copyright licence"
version=$("$root/bin/ardelo-config" --version)
grep -q "release version=\"${version#ardelo-config }\"" \
    "$root/share/metainfo/es.ardelo.Config.metainfo.xml" || fail "metainfo release is not $version"
echo "installed and valid: $version"
