#!/usr/bin/env bash
# Sets up, builds, tests and starts Quintar II on a Debian machine.
#   ./dev.sh start      install packages, build the programs and the demo catalogue, start the program on it
#   ./dev.sh test       install packages, build everything (tests and benchmarks too), run the tests
#   ./dev.sh sanitize   the same tests built with AddressSanitizer and UBSan
#   ./dev.sh fuzz [SECONDS]  build the fuzz targets with clang, run each (at most SECONDS, default 120)
#   ./dev.sh package    install packages, build what the package holds, make the Debian package ./quintar_<version>_<arch>.deb
#   ./dev.sh lint       install clang-tidy and clang-format, build, check src/ and app/ with clang-tidy (.ci/lint)
#   ./dev.sh deps|build also work on their own
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ ccache pkg-config
          qt6-base-dev libgl-dev libsqlite3-dev sqlite3
          libgtest-dev libgmock-dev libbenchmark-dev libshp-dev libpq-dev postgresql openssl
          libzip-dev libxlsxwriter-dev
          fonts-dejavu-core xauth xvfb
          desktop-file-utils appstream groff-base dpkg-dev file lintian poppler-utils)

# clang and its libFuzzer runtime, for ./dev.sh fuzz only.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# The checkers of .ci/lint and .ci/format, for ./dev.sh lint only.
LINT_PACKAGES=(clang-tidy-14 clang-format-14)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

deps() { # [PACKAGE...]: the given packages, else the build's
    local missing=() wanted=("$@")
    [ ${#wanted[@]} -gt 0 ] || wanted=("${PACKAGES[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

configure() { # DIR [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTAR_HARDENING=ON "$@"
}

# Each command builds what it uses: the tests and benchmarks only for the
# tests, the programs and the demo catalogue for a start.
WITH_TESTS=(-DBUILD_TESTING=ON -DQUINTAR_BENCHMARKS=ON)
PROGRAMS_ONLY=(-DBUILD_TESTING=OFF -DQUINTAR_BENCHMARKS=OFF)

build() { # build DIR [cmake options...]: everything the configuration holds
    local dir=$1
    configure "$@"
    cmake --build "$dir" -j "$(nproc)"
}

run_tests() { # DIR
    ctest --test-dir "$1" --output-on-failure -j "$(nproc)" --timeout 300
}

# The Debian package of the build in build/, by cpack (shlibdeps needs
# dpkg-dev and file), left in the current folder.
package() {
    rm -f quintar_*.deb
    cpack --config build/CPackConfig.cmake -B build/package
    cp build/package/quintar_*.deb .
    rm -f build/package/quintar_*.deb
    ls quintar_*.deb
}

# Each fuzz target on a working copy of its seed corpus, with a fixed seed and
# a fixed number of inputs, so a run is repeatable: what passed here passes in
# CI. SECONDS caps each target's time on a slow machine. A crash (or a failed
# property) fails the run and leaves its input in build-fuzz/crashes/, to
# become a regression test in tests/faults/. FUZZ_SEED picks another sequence.
fuzz() { # SECONDS
    local seconds=$1 dir=build-fuzz seed=${FUZZ_SEED:-20261217}
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUINTAR_FUZZ=ON "${PROGRAMS_ONLY[@]}"
    cmake --build "$dir" -j "$(nproc)" --target quintar_fuzzers
    mkdir -p "$dir/crashes"
    local failed=0 entry target corpus runs
    # target:corpus:inputs, each about a minute on one core
    for entry in dbase_reader:dbase:300000 dbase_import:dbase:40000 stored_picture:picture:3000000 \
                 settings:settings:30000 text:text:800000 csv_reader:csv:300000 sheet_reader:sheets:8000; do
        IFS=: read -r target corpus runs <<<"$entry"
        target=fuzz_$target
        rm -rf "$dir/corpus/$target"; mkdir -p "$dir/corpus/$target"
        echo "== $target, $runs inputs from seed $seed, at most ${seconds} s"
        if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
             "$dir/fuzz/$target" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -timeout=10 \
             -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/crashes/$target-" \
             "$dir/corpus/$target" "fuzz/corpus/$corpus" 2>"$dir/$target.log"; then
            tail -n 40 "$dir/$target.log"; failed=1
        fi
        grep -E '^stat::number_of_executed_units|^Done' "$dir/$target.log" || true
    done
    return $failed
}

case "${1:-}" in
    deps) deps ;;
    build) deps; build build "${WITH_TESTS[@]}" ;;
    test) deps; build build "${WITH_TESTS[@]}"; run_tests build ;;
    sanitize) deps; build build-asan -DQUINTAR_SANITIZE=ON -DBUILD_TESTING=ON -DQUINTAR_BENCHMARKS=OFF
              ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan ;;
    fuzz) deps; deps "${FUZZ_PACKAGES[@]}"; fuzz "${2:-120}" ;;
    package) deps; build build "${PROGRAMS_ONLY[@]}"; package ;;
    lint) deps; deps "${LINT_PACKAGES[@]}"; build build "${WITH_TESTS[@]}"; .ci/lint build ;;
    start) deps; configure build "${PROGRAMS_ONLY[@]}"
           cmake --build build -j "$(nproc)" --target quintar demo_catalogue
           # The program's folder holds "VB" nowhere, so it reads the stores beside it.
           exec build/app/quintar ;;
    *) sed -n '2,9p' "$0"; exit 2 ;;
esac
