# Shared by run.sh and test.sh: installs the Debian packages Kalvero needs and builds it.
# Source it; it defines functions and changes nothing by itself.

KALVERO_PACKAGES="cmake g++ make pkg-config libsdl2-dev libbullet-dev libfreeimage-dev libpng-dev
  libjpeg-dev libglu1-mesa-dev libgl-dev libegl-dev libgl1-mesa-dri libfreetype-dev
  fonts-dejavu-core libgtest-dev libbenchmark-dev libdeflate-dev"
# What the tests need beyond building: ffmpeg for the video recordings (--record out.mp4), which
# a user installs only to record videos.
KALVERO_TEST_PACKAGES="ffmpeg"

# Installs whichever of the given packages are missing (apt-get; sudo when not root).
install_packages() {
  local missing=""
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
  [ -z "$missing" ] && return 0
  echo "installing:$missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# configure_kalvero DIR BUILD_TYPE [cmake options...]: an option not given keeps the value the
# build directory already has (CMake's cache), so scripts that share build/ do not undo each
# other's settings.
configure_kalvero() {
  local dir="$1" type="$2"
  shift 2
  cmake -S "$KALVERO_ROOT" -B "$KALVERO_ROOT/$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
}

# build_kalvero DIR BUILD_TYPE [cmake options...]: configures and builds every target.
build_kalvero() {
  configure_kalvero "$@"
  cmake --build "$KALVERO_ROOT/$1" -j "$(nproc)"
}
