#!/usr/bin/env bash
# Set-up, build and run for a Debian 12 machine.
#   ./dev.sh app    build and start the standalone application
#   ./dev.sh test   build and run every test
set -euo pipefail

cd "$(dirname "$0")"
build_dir=${VELMORA_BUILD_DIR:-build}

packages=(cmake ninja-build g++ pkg-config ccache juce-modules-source libgtest-dev libbenchmark-dev
          xvfb xauth clang libclang-rt-14-dev)

install_missing_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() {
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build_dir" --parallel "$(nproc)"
}

case "${1:-}" in
    app)
        install_missing_packages
        build
        exec "$build_dir/targets/VELMORA_artefacts/Release/Standalone/VELMORA"
        ;;
    test)
        install_missing_packages
        build
        ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
        ;;
    *)
        echo "usage: $0 app|test" >&2
        exit 2
        ;;
esac
