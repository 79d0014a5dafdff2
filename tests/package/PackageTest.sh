#!/usr/bin/env bash
# Builds the package with scripts/package, lints it, installs it with apt-get, runs the
# installed program from /usr/bin, validates its menu entry and metainfo, starts it the
# way the menu entry does (MenuStart.sh, under Xvfb), and removes it: none of its files
# may stay. Arguments: the source folder, the desktop test tool, the artifacts folder.
# The package is never left installed.
set -euo pipefail

root=$(realpath "$1")
tool=$(realpath "$2")
artifacts=$(realpath -m "$3")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

Fail() {
    echo "FAIL: $*" >&2
    exit 1
}

Installed() {
    dpkg-query -W -f='${Status}' veskora 2>/dev/null | grep -q "install ok installed"
}

Installed && Fail "veskora is installed on this machine; this test installs and removes it: remove it first"

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
Cleanup() {
    if dpkg-query -W veskora >/dev/null 2>&1; then
        $sudo apt-get purge -y -qq veskora >/dev/null || true
    fi
    rm -rf "$work"
}
trap Cleanup EXIT

echo "== scripts/package"
deb=$("$root/scripts/package" "$work" | tail -n 1)
[ -f "$deb" ] || Fail "scripts/package made no package"
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "veskora_${version}_${arch}.deb" ] || Fail "package file name $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q "libqt6widgets6" ||
    Fail "the dependencies were not read off the binary: $(dpkg-deb -f "$deb" Depends)"

echo "== lintian"
lintian --fail-on error "$deb" || Fail "lintian reports errors"

echo "== apt-get install"
(cd "$work" && $sudo apt-get install -y -qq "./$(basename "$deb")") >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; Fail "apt-get install failed"; }
Installed || Fail "veskora is not installed"
dpkg -L veskora >"$work/files.txt"

echo "== the installed program and its files"
[ "$(command -v veskora)" = /usr/bin/veskora ] || Fail "veskora is not /usr/bin/veskora"
export QT_QPA_PLATFORM=offscreen
programVersion=$(cd / && veskora --version) || Fail "veskora --version failed"
[ "$programVersion" = "veskora $version" ] ||
    Fail "veskora --version says \"$programVersion\", the package is $version"
help=$(cd / && veskora --help) || Fail "veskora --help failed"
unset QT_QPA_PLATFORM

# Every option --help lists is in the manual page, and the page is this version's.
manual=$(zcat /usr/share/man/man1/veskora.1.gz | sed 's/\\-/-/g')
grep -q "^\.TH VESKORA 1 .*\"Veskora $version\"" <<<"$manual" ||
    Fail "the manual page is not that of version $version"
for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$manual" || Fail "the manual page does not describe $option"
done

entry=/usr/share/applications/org.veskora.veskora.desktop
metainfo=/usr/share/metainfo/org.veskora.veskora.metainfo.xml
desktop-file-validate "$entry" || Fail "desktop-file-validate rejects $entry"
appstreamcli validate --no-net "$metainfo" || Fail "appstreamcli rejects $metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || Fail "the metainfo has no release $version"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 48x48 128x128 256x256; do
    [ -f "/usr/share/icons/hicolor/$size/apps/$icon.png" ] || Fail "no $size icon \"$icon\""
done
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || Fail "no scalable icon \"$icon\""

echo "== started as the menu entry starts it (Xvfb)"
xvfb-run -a -s "-screen 0 1280x1024x24" "$(dirname "$0")/MenuStart.sh" \
    /usr/bin/veskora "$tool" "$artifacts" "$entry" || Fail "the menu start failed"

echo "== apt-get remove"
$sudo apt-get remove -y -qq veskora >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log"; Fail "apt-get remove failed"; }
dpkg-query -W veskora >/dev/null 2>&1 && [ -n "$(dpkg-query -W -f='${Conffiles}' veskora)" ] &&
    Fail "configuration files of veskora stay"
# A folder of the list may stay only when another package owns it too.
while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue
    Fail "$path stays after apt-get remove"
done <"$work/files.txt"
echo "package test passed: veskora_${version}_${arch}.deb"
