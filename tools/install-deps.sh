#!/bin/sh
# Installs the Debian packages the build needs, only those missing.
#   install-deps.sh              what the game and its tests need
#   install-deps.sh PACKAGE...   and these as well
set -eu

PACKAGES="g++ make cmake pkg-config ninja-build ccache \
liblua5.1-0-dev lua-filesystem-dev zlib1g-dev libpng-dev libjpeg-dev libtinyxml-dev \
libboost-dev libloki-dev libsdl2-dev libx11-dev libsndfile1-dev uuid-dev \
libgtest-dev libgmock-dev libbenchmark-dev libfreetype-dev fonts-dejavu-core python3-aiosmtpd \
libcurl4-openssl-dev libssl-dev"
# More packages that one make target needs, given as arguments (make fuzz: clang;
# make test and make bench: the other image libraries and SDL_mixer the
# benchmarks compare against).
PACKAGES="$PACKAGES $*"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages:$missing" >&2
  echo "Install them as root first:  sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
