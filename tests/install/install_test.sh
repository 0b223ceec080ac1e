#!/usr/bin/env bash
# install_test.sh BUILD_DIR VERSION RELEASE_DATE
# Installs the build into a temporary DESTDIR under /usr, as the package does,
# and checks the installed files and programs: the data folder rules in their
# order, the demo copied at the first start, desktop entry, metainfo, icons
# and manual pages.
set -uo pipefail
build=$(cd "$1" && pwd) version=$2 release_date=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp" # the unprivileged run below reads the installation
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { local what=$1; shift; "$@" || fail "$what"; }

dest=$tmp/dest
if ! DESTDIR=$dest cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"; echo "FAIL: cmake --install"; exit 1
fi
usr=$dest/usr
admin=$usr/bin/quintar-admin
app_id=org.quintar.Quintar

# The installed files.
for file in bin/quintar bin/quintar-admin \
            share/quintar-demo/QUINTAR.MDB share/quintar-demo/MOBILARO.MDB share/quintar-demo/PICTURE.MDB \
            share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
            share/icons/hicolor/scalable/apps/$app_id.svg share/icons/hicolor/48x48/apps/$app_id.png \
            share/icons/hicolor/128x128/apps/$app_id.png \
            share/man/man1/quintar.1.gz share/man/man1/quintar-admin.1.gz \
            share/doc/quintar/copyright share/doc/quintar/changelog.Debian.gz; do
    expect "installed: $file" test -s "$usr/$file"
done
expect "nothing installed but the above" test "$(cd "$usr" && find . -type f | wc -l)" -eq 14
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 48 128; do
    expect "icon of ${size} pixels" test "$(png_size "$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")" \
        = "${size}x${size}"
done
expect "the icon is an SVG" grep -q '<svg xmlns="http://www.w3.org/2000/svg"' \
    "$usr/share/icons/hicolor/scalable/apps/$app_id.svg"

# Desktop entry and metainfo pass their validators; warnings are shown.
desktop=$usr/share/applications/$app_id.desktop
if ! desktop-file-validate "$desktop"; then fail "desktop-file-validate"; fi
for key in Name GenericName Comment Keywords; do
    for lang in de fr it es; do
        expect "$key[$lang] in the desktop entry" grep -q "^$key\[$lang\]=" "$desktop"
    done
done
if ! appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml"; then fail "appstreamcli validate"; fi
expect "the metainfo carries the version" grep -q "<release version=\"$version\"" \
    "$usr/share/metainfo/$app_id.metainfo.xml"

# The manual pages: clean for groff, every command and option of --help in them.
for program in quintar quintar-admin; do
    page=$tmp/$program.1
    gzip -dc "$usr/share/man/man1/$program.1.gz" >"$page"
    lint=$(groff -man -ww -z "$page" 2>&1)
    th=$(grep '^\.TH ' "$page")
    expect "$program.1 dated $release_date, version $version: $th" \
        test "$(cut -d'"' -f2,4 <<<"$th")" = "$release_date\"Quintar II $version"
    expect "$program.1 without groff warnings: $lint" test -z "$lint"
    help=$("$usr/bin/$program" --help)
    expect "$program --help" test -n "$help"
    { sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$help"; grep -o -- '--[a-z][a-z-]*' <<<"$help"; } | sort -u |
    while read -r word; do
        grep -q -F -- "${word//-/\\-}" "$page" || echo "$word"
    done >"$tmp/missing"
    expect "$program.1 covers $(tr '\n' ' ' <"$tmp/missing")" test ! -s "$tmp/missing"
done

# The version of CMakeLists.txt.
expect "quintar --version" test "$("$usr/bin/quintar" --version)" = "quintar $version"
expect "quintar-admin --version" test "$("$admin" --version)" = "quintar-admin $version"

# An installed program carries no path of the build tree: the build tree's
# programs know its demo catalogue, the installed ones do not.
expect "the build tree's program knows its demo" grep -q -a -F "$build/demo/" "$build/app/quintar-admin"
for program in quintar quintar-admin; do
    expect "no build path in $program" test "$(grep -c -a -F "$build/demo/" "$usr/bin/$program")" = 0
done

# Rule 1: --data DIR.
expect "create with --data" "$admin" --data "$tmp/given" create 2>/dev/null
expect "stores in the --data folder" test -s "$tmp/given/QUINTAR.MDB" -a -s "$tmp/given/PICTURE.MDB"

# Rule 2 exists in development builds only: an installation under a "VB"
# folder goes on to the user's folder.
mkdir -p "$tmp/VB" && cp -a "$usr" "$tmp/VB/usr"
XDG_DATA_HOME=$tmp/vb-home "$tmp/VB/usr/bin/quintar-admin" create 2>/dev/null
expect "installed under VB: the user's folder" test -s "$tmp/vb-home/quintar/QUINTAR.MDB"

# Rule 3: a copy run from its own folder, which holds QUINTAR.MDB.
mkdir -p "$tmp/portable" && cp "$admin" "$usr"/share/quintar-demo/*.MDB "$tmp/portable/"
expect "portable copy finds its own stores" \
    env XDG_DATA_HOME="$tmp/unused" "$tmp/portable/quintar-admin" lookup QX102 --supplier ERR >"$tmp/found"
expect "the portable copy answers from the demo" grep -q QX102 "$tmp/found"
expect "the portable copy leaves the user's folder alone" test ! -e "$tmp/unused"

# Rule 4: the user's folder. A command of quintar-admin that only reads makes
# nothing before the first start; one that writes makes it with empty stores...
XDG_DATA_HOME=$tmp/admin-home "$admin" lookup QX102 >/dev/null 2>"$tmp/err"
expect "lookup before the first start: exit 2" test $? = 2
expect "lookup before the first start: no catalogue yet" grep -q "no catalogue yet" "$tmp/err"
expect "lookup before the first start makes no folder" test ! -e "$tmp/admin-home/quintar"
XDG_DATA_HOME=$tmp/admin-home "$admin" create >/dev/null 2>"$tmp/err"
expect "quintar-admin says it made the folder" grep -q "created $tmp/admin-home/quintar/" "$tmp/err"
expect "empty stores, not the demo" test "$(XDG_DATA_HOME=$tmp/admin-home "$admin" export keyblanks | wc -l)" = 1

# Runs the installed quintar until it has made NOTIZ.MDB in FOLDER, then ends
# it as a logout does; its exit status.
run_quintar() { # FOLDER [OPTIONS...]; $quintar, when set, is the program to run
    local folder=$1; shift
    XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=offscreen "${quintar:-$usr/bin/quintar}" "$@" &
    local pid=$!
    for _ in $(seq 300); do
        [ -e "$folder/NOTIZ.MDB" ] && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM $pid 2>/dev/null
    wait $pid
}

# quintar with --data DIR (either spelling) opens the stores there.
run_quintar "$tmp/given" --data "$tmp/given"
expect "quintar --data DIR ends cleanly" test $? = 0
expect "quintar --data DIR keeps its notes there" test -e "$tmp/given/NOTIZ.MDB"
QT_QPA_PLATFORM=offscreen "$usr/bin/quintar" --no-such-option 2>/dev/null
expect "quintar refuses an unknown option" test $? = 2

# ...quintar copies the demo at its first start, and keeps its notes there.
XDG_DATA_HOME=$tmp/home run_quintar "$tmp/home/quintar"
expect "quintar ends cleanly on SIGTERM after its first start" test $? = 0
expect "notes made in the user's folder" test -e "$tmp/home/quintar/NOTIZ.MDB"
XDG_DATA_HOME=$tmp/home "$admin" lookup QX102 --supplier ERR >"$tmp/found"
expect "quintar-admin finds the demo quintar copied" grep -q QX102 "$tmp/found"
expect "no temporary folder left" test "$(ls -A "$tmp/home")" = quintar

# The README's installation into ~/.local: the installation's share/ is the
# user's XDG data folder, and the demo it carries is no data folder of the user.
home=$tmp/user
if ! cmake --install "$build" --prefix "$home/.local" >"$tmp/install-home.log" 2>&1; then
    cat "$tmp/install-home.log"; fail "cmake --install --prefix ~/.local"
fi
(unset XDG_DATA_HOME; HOME=$home quintar=$home/.local/bin/quintar run_quintar "$home/.local/share/quintar")
expect "installed in ~/.local: quintar starts on the demo" test $? = 0
env -u XDG_DATA_HOME HOME="$home" "$home/.local/bin/quintar-admin" lookup QX102 --supplier ERR >"$tmp/found" 2>"$tmp/err"
expect "installed in ~/.local: the demo copied for the user: $(cat "$tmp/err")" grep -q QX102 "$tmp/found"

# A folder that exists but lacks a store: reported, never filled again.
rm "$tmp/home/quintar/MOBILARO.MDB"
XDG_DATA_HOME=$tmp/home "$admin" export vehicles >/dev/null 2>&1
expect "a missing store is an error" test $? = 2
expect "a missing store is not made again" test ! -e "$tmp/home/quintar/MOBILARO.MDB"

# An unwritable XDG_DATA_HOME: one message naming the folder, a non-zero exit.
# Root writes anywhere, so the program runs as "nobody" then.
mkdir -p "$tmp/readonly" && chmod 555 "$tmp/readonly"
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
XDG_DATA_HOME=$tmp/readonly "${as_user[@]}" "$admin" create >/dev/null 2>"$tmp/err"
status=$?
expect "unwritable: exit 2, not $status" test $status = 2
expect "unwritable: one message" test "$(wc -l <"$tmp/err")" = 1
expect "unwritable: the message names the folder: $(cat "$tmp/err")" grep -q -F "$tmp/readonly/quintar/" "$tmp/err"
expect "unwritable: nothing left behind" test -z "$(ls -A "$tmp/readonly")"
# The same for a --data folder that cannot be written or made: one line with the reason.
for folder in "$tmp/readonly" "$tmp/readonly/sub"; do
    "${as_user[@]}" "$admin" --data "$folder" create >/dev/null 2>"$tmp/err"
    status=$?
    expect "--data $folder unwritable: exit 2, not $status" test $status = 2
    expect "--data $folder unwritable: one line: $(cat "$tmp/err")" test "$(wc -l <"$tmp/err")" = 1
    expect "--data $folder unwritable: the reason: $(cat "$tmp/err")" grep -q "Permission denied" "$tmp/err"
done

if [ $failures -gt 0 ]; then echo "$failures failures"; exit 1; fi
echo "installation checked"
