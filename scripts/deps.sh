#!/usr/bin/env bash
# Installs the Debian packages Volumbra needs, only those still missing.
# Usage: scripts/deps.sh build|test|run|fuzz|bench ...
set -euo pipefail

build_pkgs=(
  cmake ninja-build g++ ccache mold pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-webengine-dev libqt6webenginecore6-bin
  zlib1g-dev libbz2-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libgif-dev
  libopenjp2-7-dev libssl-dev libzip-dev libdeflate-dev libcurl4-openssl-dev libhunspell-dev
  libqrencode-dev libsane-dev libburn-dev libisofs-dev libexif-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Outside programs that judge our output in the tests.
test_pkgs=(
  python3 python3-pil zip unzip p7zip-full bzip2 imagemagick libopenjp2-tools pngcheck jpeginfo
  libjpeg-turbo-progs libtiff-tools python3-dbfread unrtf libxml2-utils
  librsvg2-bin python3-pyftpdlib crudini hebcal locales xvfb openbox xdotool x11-utils x11-apps x11-xserver-utils tango-icon-theme file fp-compiler fp-units-rtl strace xorriso
  fonts-dejavu-core fonts-liberation culmus fontconfig libreoffice-writer-nogui
  desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin units python3-shapely xclip python3-roman
  hunspell hunspell-en-us hunspell-en-gb hunspell-he qt6-translations-l10n x11-xkb-utils
  exiv2 libimage-exiftool-perl sane-utils zbar-tools qrencode
)
run_pkgs=(fonts-dejavu-core fonts-liberation culmus hunspell-en-us hunspell-en-gb hunspell-he qt6-translations-l10n)
# Outside thumbnailers the image browser's benchmark is set beside.
bench_pkgs=(libvips-tools parallel imagemagick)
# clang with its sanitizer and libFuzzer run-times, for scripts/fuzz.sh.
fuzz_pkgs=(clang libclang-rt-14-dev)

wanted=()
for group in "$@"; do
  case "$group" in
    build) wanted+=("${build_pkgs[@]}") ;;
    test) wanted+=("${test_pkgs[@]}") ;;
    run) wanted+=("${run_pkgs[@]}") ;;
    fuzz) wanted+=("${fuzz_pkgs[@]}") ;;
    bench) wanted+=("${bench_pkgs[@]}") ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then as_root=(sudo); else
    echo "deps.sh: need root (or sudo) to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
# Another package manager (a second set-up script, the desktop's updater) may
# hold the locks: wait for it instead of failing. apt-get waits for the dpkg
# lock itself; the package lists' lock it does not wait for, so the update is
# tried again while that lock is taken.
lock_wait=600
apt_get() { "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=$lock_wait "$@"; }
deadline=$((SECONDS + lock_wait))
err=$(mktemp)
trap 'rm -f "$err"' EXIT
said=0
while :; do
  rc=0
  apt_get update -q 2>"$err" || rc=$?
  if [ $rc -ne 0 ] && grep -q "Could not get lock" "$err" && [ $SECONDS -lt $deadline ]; then
    [ $said = 1 ] || echo "deps.sh: another package manager holds the lock; waiting for it"
    said=1
    sleep 5
    continue
  fi
  cat "$err" >&2
  [ $rc -eq 0 ] || exit $rc
  break
done
apt_get install -y -q --no-install-recommends "${missing[@]}"
