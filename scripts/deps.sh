# Installs the Debian packages the build needs, when any is missing.
# Sourced by the other scripts.
INKFIST_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libbullet-dev libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri
  libglm-dev libstb-dev libtinyobjloader-dev libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libcpp-httplib-dev
  xvfb xauth
  # The analytics collector and dashboard (studio/), and their tests: a
  # local ClickHouse server, and Chromium for the page (driven from node,
  # see scripts/test).
  libsqlite3-dev libcpp-httplib-dev nlohmann-json3-dev clickhouse-server chromium
  # The browser build's font, cut down to the game's characters.
  python3-fonttools
)

inkfist_install() {
  local missing=()
  for p in "${INKFIST_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Parallel jobs for builds: INKFIST_JOBS when set (a shared machine), else
# every core.
inkfist_jobs() {
  if [ -n "${INKFIST_JOBS:-}" ]; then echo "$INKFIST_JOBS"; else nproc 2>/dev/null || echo 2; fi
}
