# Debian packages the build, the tests and the game need. Sourced by the scripts.
ENGINE_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
  libopenal-dev libvorbis-dev libogg-dev libvpx-dev libwebm-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core librsvg2-bin
  libbox2d-dev libcurl4-openssl-dev libssl-dev
  xvfb x11-apps
)

# The benchmarks (scripts/bench) also compare with pugixml.
BENCH_PACKAGES=(libpugixml-dev)

# The fuzz harnesses (scripts/fuzz) also need clang with the libFuzzer runtime.
FUZZ_PACKAGES=(clang libclang-rt-dev)

# Installs whatever of the packages given (default: ENGINE_PACKAGES) is
# missing (apt-get update once first).
ensure_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${ENGINE_PACKAGES[@]}")
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
