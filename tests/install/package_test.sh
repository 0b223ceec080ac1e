#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION HARDENED
# Builds the Debian package with cpack into a temporary folder and checks its
# name, its control fields and, with dpkg-deb --contents, its files; its
# licence and changelog; lintian finds no error in it; its programs are
# hardened (readelf).
set -uo pipefail
build=$(cd "$1" && pwd) version=$2 hardened=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { local what=$1; shift; "$@" || fail "$what"; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"; echo "FAIL: cpack"; exit 1
fi
# The project's version, packaged once.
package_version=$version-1
deb=$tmp/quintar_${package_version}_$(dpkg --print-architecture).deb
expect "the package is named $(basename "$deb"): $(ls "$tmp")" test -s "$deb"
[ -s "$deb" ] || exit 1

field() { dpkg-deb --field "$deb" "$1"; }
expect "package name" test "$(field Package)" = quintar
expect "version" test "$(field Version)" = "$package_version"
# shlibdeps found the libraries the programs link. libpq is loaded only in
# server mode, so it is recommended; Qt's platform plugins come with libqt6gui6.
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libc6; do
    expect "depends on $dependency: $(field Depends)" grep -q "\b$dependency\b" <<<"$(field Depends)"
done
for dependency in libpq5 qt6-qpa-plugins; do
    expect "no dependency on $dependency: $(field Depends)" grep -v -q "\b$dependency\b" <<<"$(field Depends)"
done
expect "recommends libpq5: $(field Recommends)" test "$(field Recommends)" = libpq5
expect "no maintainer scripts touch the users' folders" \
    test -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm')"

dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$tmp/files"
cat >"$tmp/expected" <<FILES
./usr/bin/quintar
./usr/bin/quintar-admin
./usr/share/applications/org.quintar.Quintar.desktop
./usr/share/doc/quintar/changelog.Debian.gz
./usr/share/doc/quintar/copyright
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

# The licence, as a distribution reads it, and the changelog of this version.
doc=$tmp/root/usr/share/doc/quintar
expect "machine-readable copyright" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$doc/copyright"
expect "copyright names GPL-3.0+" grep -q '^License: GPL-3.0+$' "$doc/copyright"
expect "changelog of $package_version: $(gzip -dc "$doc/changelog.Debian.gz" | head -1)" \
    grep -q "^quintar ($package_version) unstable; urgency=medium$" <(gzip -dc "$doc/changelog.Debian.gz")
expect "the metainfo's licence" grep -q '<project_license>GPL-3.0-or-later</project_license>' \
    "$tmp/root/usr/share/metainfo/org.quintar.Quintar.metainfo.xml"

# lintian finds no error; its warnings are shown.
if ! lintian -EvIL +pedantic --fail-on error "$deb" >"$tmp/lintian.log" 2>&1; then
    fail "lintian: $(grep -E '^E: ' "$tmp/lintian.log" || tail -n 5 "$tmp/lintian.log")"
fi
grep -E '^[EW]: ' "$tmp/lintian.log"

# Hardened: full RELRO with BIND_NOW and the stack protector, read from the
# programs; every object of them compiled with the hardening flags
# dpkg-buildflags gives (fortified calls among them). The programs make no
# call that _FORTIFY_SOURCE=2 cannot check while compiling, so they import
# no __*_chk function but __stack_chk_fail (lintian's
# hardening-no-fortify-functions says the same); a call that needs the check
# at run time gets it, as the probe below shows. A sanitizer or debug build
# is not hardened, and says so.
if [ "$hardened" = ON ]; then
    for program in quintar quintar-admin; do
        file=$tmp/root/usr/bin/$program
        expect "$program binds now" grep -q BIND_NOW <(readelf -d "$file")
        expect "$program has a GNU_RELRO segment" grep -q GNU_RELRO <(readelf -lW "$file")
        expect "$program has the stack protector" grep -q ' __stack_chk_fail@' <(readelf --dyn-syms -W "$file")
    done
    commands=$(grep '"command":' "$build/compile_commands.json" | grep -E ' -o (src|app)/')
    expect "compile commands of the programs' objects" test -n "$commands"
    flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS
            DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
    for flag in $flags; do
        case $flag in -O*|-g*|-ffile-prefix-map=*) continue ;; esac
        expect "every object compiled with $flag: $(grep -c -v -F -- " $flag " <<<"$commands") not" \
            test "$(grep -c -v -F -- " $flag " <<<"$commands")" = 0
    done
    # The probe: a copy whose length is known only at run time into a buffer of
    # known size, compiled with the build's flags, calls __memcpy_chk.
    cat >"$tmp/probe.cpp" <<'PROBE'
#include <cstring>
char buffer[8];
void copy(const char* from, std::size_t length) { std::memcpy(buffer, from, length); }
PROBE
    read -r -a compile <<<"$(grep -o '"command": "[^"]*' "$build/compile_commands.json" | grep ' -o src/' | head -1 |
                            sed 's/"command": "//; s/ -o .*//; s/^[^ ]*ccache //')"
    if "${compile[@]}" -c "$tmp/probe.cpp" -o "$tmp/probe.o" 2>"$tmp/probe.log"; then
        expect "the build's flags fortify a copy checked at run time" grep -q __memcpy_chk <(nm "$tmp/probe.o")
    else
        fail "the probe does not compile: $(cat "$tmp/probe.log")"
    fi
else
    echo "NOTE: $build is no release build: its hardening is not checked"
fi

if [ $failures -gt 0 ]; then echo "$failures failures"; exit 1; fi
echo "package $(basename "$deb") checked"
