# Sourced by ./run and ./test: installs what a fresh Debian 12 machine lacks.
# Usage: ardelo_ensure_packages <package...>
ardelo_ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "Missing packages. Run this once, then try again:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}

# What building and running the program needs.
ARDELO_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev libgl-dev
    qt6-qpa-plugins fonts-dejavu-core fonts-wine fontconfig imagemagick
)
# What the tests, the sanitizer build, the fuzzer and the benchmarks add.
ARDELO_TEST_PACKAGES=(
    clang libclang-rt-14-dev libbenchmark-dev xvfb xauth
)
