#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION
# Builds the Debian package with cpack into a temporary folder and checks its
# name, its control fields and, with dpkg-deb --contents, its files.
set -uo pipefail
build=$(cd "$1" && pwd) version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { local what=$1; shift; "$@" || fail "$what"; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb=$tmp/quintar_${version}_$(dpkg --print-architecture).deb
expect "the package is named $(basename "$deb"): $(ls "$tmp")" test -s "$deb"
[ -s "$deb" ] || exit 1

field() { dpkg-deb --field "$deb" "$1"; }
expect "package name" test "$(field Package)" = quintar
expect "version" test "$(field Version)" = "$version"
# shlibdeps found the libraries the programs link; the platform plugins and
# libpq, which the programs load at run time, are named by hand.
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libc6 qt6-qpa-plugins libpq5; do
    expect "depends on $dependency: $(field Depends)" grep -q "\b$dependency\b" <<<"$(field Depends)"
done
expect "no maintainer scripts touch the users' folders" \
    test -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm')"

dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$tmp/files"
cat >"$tmp/expected" <<FILES
./usr/bin/quintar
./usr/bin/quintar-admin
./usr/share/applications/org.quintar.Quintar.desktop
./usr/share/icons/hicolor/128x128/apps/org.quintar.Quintar.png
./usr/share/icons/hicolor/48x48/apps/org.quintar.Quintar.png
./usr/share/icons/hicolor/scalable/apps/org.quintar.Quintar.svg
./usr/share/man/man1/quintar-admin.1.gz
./usr/share/man/man1/quintar.1.gz
./usr/share/metainfo/org.quintar.Quintar.metainfo.xml
./usr/share/quintar-demo/MOBILARO.MDB
./usr/share/quintar-demo/PICTURE.MDB
./usr/share/quintar-demo/QUINTAR.MDB
FILES
expect "the package's files: $(diff "$tmp/expected" "$tmp/files" | tr '\n' ' ')" cmp -s "$tmp/expected" "$tmp/files"
expect "programs executable" test "$(dpkg-deb --contents "$deb" | grep -c '^-rwxr-xr-x .*/usr/bin/')" = 2
# stripped: the programs carry no debugging sections (and so no build paths)
dpkg-deb -x "$deb" "$tmp/root"
for program in quintar quintar-admin; do
    expect "$program stripped" test -z "$(objdump -h "$tmp/root/usr/bin/$program" | grep debug_info)"
    expect "$program starts without libpq" test -z "$(readelf -d "$tmp/root/usr/bin/$program" | grep -F 'libpq.so')"
    expect "$program runs from the package" test "$("$tmp/root/usr/bin/$program" --version)" = "$program $version"
done

if [ $failures -gt 0 ]; then echo "$failures failures"; exit 1; fi
echo "package $(basename "$deb") checked"
