#!/usr/bin/env bash
# Sets up, builds, tests and starts Quintar II on a Debian machine.
#   ./dev.sh start      install packages, build, start the program on the demo catalogue
#   ./dev.sh test       install packages, build, run the tests
#   ./dev.sh sanitize   the same tests built with AddressSanitizer and UBSan
#   ./dev.sh deps|build also work on their own
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ ccache pkg-config
          qt6-base-dev libgl-dev libsqlite3-dev sqlite3
          libgtest-dev libgmock-dev libbenchmark-dev libshp-dev
          fonts-dejavu-core xauth xvfb)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

deps() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build() { # build DIR [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j "$(nproc)"
}

run_tests() { # DIR
    ctest --test-dir "$1" --output-on-failure -j "$(nproc)" --timeout 300
}

case "${1:-}" in
    deps) deps ;;
    build) deps; build build ;;
    test) deps; build build; run_tests build ;;
    sanitize) deps; build build-asan -DQUINTAR_SANITIZE=ON -DQUINTAR_BENCHMARKS=OFF
              ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan ;;
    start) deps; build build
           # The program's folder holds "VB" nowhere, so it reads the stores beside it.
           exec build/app/quintar ;;
    *) sed -n '2,7p' "$0"; exit 2 ;;
esac
