#!/usr/bin/env bash
# Builds the Debian package from the already built tree, unpacks it into a temporary root and runs
# both programs from there as a user whose program folder is not writable.
# Usage: package_test.sh BUILD_DIR   (exit 77: skipped)
set -euo pipefail
build=$1
skip() { echo "SKIPPED: $*"; exit 77; }
command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing (not a Debian system)"
command -v cpack >/dev/null || skip "cpack is missing"
for f in talvosb7 talvosb7-cli libtalvosb7sim.so; do
    [ -e "$build/bin/$f" ] || skip "$build/bin/$f is not built"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/talvo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
deb=$(ls "$work"/out/talvosb7_*.deb)
echo "package: $(basename "$deb")"

# The control data: dependencies computed and the run-time ones added.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libusb-0.1-4 libqt6widgets6 libc6; do
    [[ $depends == *"$d"* ]] || { echo "FAIL: $d missing from Depends"; exit 1; }
done

# The files the package must hold.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/talvosb7 ./usr/bin/talvosb7-cli ./usr/lib/talvosb7/libtalvosb7sim.so \
    ./usr/lib/talvosb7/demo.scenario ./usr/share/applications/org.talvosb7.TalvoSB7.desktop \
    ./usr/share/metainfo/org.talvosb7.TalvoSB7.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/talvosb7.svg ./usr/share/icons/hicolor/48x48/apps/talvosb7.png \
    ./lib/udev/rules.d/70-talvosb7.rules ./usr/share/man/man1/talvosb7.1.gz ./usr/share/man/man1/talvosb7-cli.1.gz \
    ./usr/share/bash-completion/completions/talvosb7-cli ./usr/share/talvosb7/Help/en/index.html \
    ./usr/share/talvosb7/Help/ru/index.html ./usr/share/doc/talvosb7/copyright; do
    grep -qxF "$f" <<<"$contents" || { echo "FAIL: $f is not in the package"; exit 1; }
done

root="$work/root"
dpkg-deb -x "$deb" "$root"

# Hardened as Debian builds its packages: full RELRO (-z relro -z now) everywhere, and the
# programs call the stack protector's and _FORTIFY_SOURCE's checked functions (readelf comes with
# binutils, which every build has).
if command -v readelf >/dev/null; then
    for f in usr/bin/talvosb7 usr/bin/talvosb7-cli usr/lib/talvosb7/libtalvosb7sim.so; do
        headers=$(readelf -lW "$root/$f")
        dynamic=$(readelf -dW "$root/$f")
        grep -q GNU_RELRO <<<"$headers" || { echo "FAIL: $f has no RELRO"; exit 1; }
        grep -qE '\(BIND_NOW\)|\(FLAGS(_1)?\).*\bNOW\b' <<<"$dynamic" ||
            { echo "FAIL: $f is not linked with -z now"; exit 1; }
    done
    for f in usr/bin/talvosb7 usr/bin/talvosb7-cli; do
        symbols=$(readelf --dyn-syms -W "$root/$f")
        grep -q '__stack_chk_fail' <<<"$symbols" || { echo "FAIL: $f has no stack protector"; exit 1; }
        checked=$(grep -oE '__[a-z0-9_]+_chk\b' <<<"$symbols" | grep -v '__stack_chk' || true)
        [ -n "$checked" ] || { echo "FAIL: $f was not built with _FORTIFY_SOURCE"; exit 1; }
    done
    echo "hardening: full RELRO, stack protector and _FORTIFY_SOURCE"
fi
grep -q 'TAG+="uaccess"' "$root/lib/udev/rules.d/70-talvosb7.rules"
! grep -q 'MODE=' "$root/lib/udev/rules.d/70-talvosb7.rules"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/org.talvosb7.TalvoSB7.desktop"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.talvosb7.TalvoSB7.metainfo.xml" >/dev/null
fi

# Run as an unprivileged user where the machine allows it; the unpacked tree is owned by someone
# else (or made read-only), so the program folder is not writable.
home="$work/home"
mkdir -p "$home/.config/talvosb7"
# The first start would ask for the language in a dialog: the settings name it already.
printf '[Config]\nLangId=Eng\n' >"$home/.config/talvosb7/TalvoSB7.ini"
as_user=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    chown -R 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    echo "running as uid 65534"
else
    chmod -R a-w "$root/usr"
    trap 'chmod -R u+w "$root"; rm -rf "$work"' EXIT
fi
# Becomes the program: call it in a subshell or in the background (then $! is the program
# itself, and stopping it stops the program rather than a shell around it).
run() {
    exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR= TMPDIR="$work" QT_QPA_PLATFORM=offscreen \
        LANG=C.UTF-8 "${as_user[@]}" "$@"
}

(run "$root/usr/bin/talvosb7-cli" --help) >"$work/help.txt"
grep -q "export" "$work/help.txt"

# An offscreen start of the demo: it writes its settings and language files in the user's
# folders and is still running then (it is stopped afterwards).
ini="$home/.config/talvosb7/TalvoSB7.ini"
run "$root/usr/bin/talvosb7" --demo >"$work/gui.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
    grep -q '^Uses=1' "$ini" 2>/dev/null && [ -f "$home/.config/talvosb7/Language/English.ini" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 0.3
alive=0
kill -0 "$pid" 2>/dev/null && alive=1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -v XDG_RUNTIME_DIR "$work/gui.log" || true
[ "$alive" -eq 1 ] || { echo "FAIL: the program ended by itself"; exit 1; }

grep -q '^Uses=1' "$ini" || { echo "FAIL: the settings were not written to $ini"; cat "$ini"; exit 1; }
[ -f "$home/.config/talvosb7/Language/English.ini" ] || { echo "FAIL: no language file in the user's folder"; exit 1; }
grep -q "^LastProjectDir=$home/.*TalvoSB7 Projects/" "$ini" || { echo "FAIL: projects folder"; cat "$ini"; exit 1; }
[ -z "$(find "$root/usr/bin" -newer "$deb" -type f)" ] || { echo "FAIL: files written beside the program"; exit 1; }
[ ! -e "$root/usr/bin/TalvoSB7.ini" ] || { echo "FAIL: settings beside the program"; exit 1; }
echo "package test passed"
