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
    ./usr/share/talvosb7/Help/ru/index.html ./usr/share/doc/talvosb7/copyright \
    ./usr/share/mime/packages/org.talvosb7.TalvoSB7.xml \
    ./usr/share/icons/hicolor/scalable/mimetypes/application-x-talvosb7-project.svg; do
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

# The project files' type: the desktop entry opens them, and a MIME database built from the
# package's type knows a project by its name and, without the extension, by its first bytes.
grep -q '^Exec=talvosb7 %f$' "$root/usr/share/applications/org.talvosb7.TalvoSB7.desktop"
grep -q '^MimeType=application/x-talvosb7-project;$' "$root/usr/share/applications/org.talvosb7.TalvoSB7.desktop"
project_bytes() { printf '1.00'; head -c 12 /dev/zero; }
mkdir -p "$work/files"
project_bytes >"$work/files/Site A.talvoprj"
project_bytes >"$work/files/site-without-extension"
if command -v update-mime-database >/dev/null; then
    mkdir -p "$work/share/mime/packages"
    cp "$root/usr/share/mime/packages/org.talvosb7.TalvoSB7.xml" "$work/share/mime/packages/"
    update-mime-database "$work/share/mime"
    grep -q 'application/x-talvosb7-project:\*\.talvoprj' "$work/share/mime/globs2" ||
        { echo "FAIL: the type's pattern is not in the MIME database"; exit 1; }
    mime_env=(env XDG_DATA_DIRS="$work/share:/usr/share" XDG_DATA_HOME="$work/no-user-data" XDG_CURRENT_DESKTOP=GNOME)
    if command -v xdg-mime >/dev/null && command -v gio >/dev/null; then
        for f in "$work/files/Site A.talvoprj" "$work/files/site-without-extension"; do
            type=$("${mime_env[@]}" xdg-mime query filetype "$f")
            [ "$type" = application/x-talvosb7-project ] || { echo "FAIL: xdg-mime gives '$type' for $f"; exit 1; }
        done
        echo "xdg-mime: application/x-talvosb7-project"
    else
        echo "SKIPPED: xdg-mime query filetype (xdg-utils or gio missing)"
    fi
else
    echo "SKIPPED: the MIME database (update-mime-database missing)"
fi

# Run as an unprivileged user where the machine allows it; the unpacked tree is owned by someone
# else (or made read-only), so the program folder is not writable.
home="$work/home"
mkdir -p "$home/.config/talvosb7" "$home/tmp"
project_bytes >"$home/site.talvoprj"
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
    exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR= TMPDIR="$home/tmp" QT_QPA_PLATFORM=offscreen \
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

# As the file manager starts it for a project: the project opens and the recent list names it.
run "$root/usr/bin/talvosb7" "$home/site.talvoprj" >"$work/gui-file.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
    grep -q "^ProjectFile1=$home/site.talvoprj\$" "$ini" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -q "^ProjectFile1=$home/site.talvoprj\$" "$ini" || {
    echo "FAIL: talvosb7 FILE did not open the project"
    grep -v XDG_RUNTIME_DIR "$work/gui-file.log" || true
    exit 1
}
echo "package test passed"
