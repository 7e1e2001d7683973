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

# What building and running the program needs. The window is laid out for Tahoma
# (fonts-wine) and an Arial-metric face (fonts-liberation2); `file` serves CPack's
# library scan when the package is built; Qt's own dialogs take their Spanish from
# qt6-translations-l10n; the journal is a database through Qt SQL (SQLite, and PostgreSQL
# for a centre), whose tests start a throw-away PostgreSQL cluster; an older journal's
# file is digested on import with libcrypto's SHA-256 (Qt's is eight times slower).
ARDELO_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config file
    qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev
    qt6-qpa-plugins qt6-translations-l10n fontconfig fonts-dejavu-core fonts-wine fonts-liberation2
    libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libpq-dev libssl-dev
)
# What the tests, the sanitizer build, the fuzzer and the benchmarks add; the
# desktop entry and the metainfo are checked with the validators of their formats,
# the sources with the formatter of the repository's .clang-format.
ARDELO_TEST_PACKAGES=(
    clang libclang-rt-14-dev libbenchmark-dev xvfb xauth
    desktop-file-utils appstream clang-format
    postgresql postgresql-common python3-jsonschema
)
