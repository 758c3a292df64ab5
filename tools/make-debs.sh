#!/usr/bin/env bash
# Makes the Debian packages from what tools/build-all.sh assembled in
# build/all, one per Linux CPU, each holding every format for that CPU:
#   /usr/lib/vst3/hv_example_fx_lp1.vst3/   that CPU's Contents/<cpu>-linux and
#                                            Contents/Resources/moduleinfo.json
#   /usr/lib/lv2/hv_example_fx_lp1.lv2/     the LV2 bundle (the mono and the
#                                           stereo plug-in), its presets inside
#   /usr/lib/clap/hv_example_fx_lp1.clap    the mono and the stereo plug-in
#   /usr/share/vst3/presets/<company>/<plug-in name>/*.vstpreset
#   /usr/share/doc/hv-example-fx-lp1/       copyright (machine-readable), changelog.gz
# as OUT-DIR/hv-example-fx-lp1_<version>_amd64.deb and ..._arm64.deb.
#
#   tools/make-debs.sh [OUT-DIR]        (build/all by default)
#
# The control fields, the copyright and the changelog come from the core's
# tables through hv_debcontrol (tools/debcontrol, built by the default
# preset); Depends names the newest C library version any of the CPU's
# modules references. The same source gives the same bytes: every time is
# SOURCE_DATE_EPOCH (the last commit's), entries are sorted, owners root,
# modes 0644 and 0755, modules stripped.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
all=$root/build/all
out=$(mkdir -p "${1:-$all}" && cd "${1:-$all}" && pwd)
gen=$root/build/default/tools/debcontrol/hv_debcontrol
[[ -x $gen ]] || { echo "make-debs: no $gen (cmake --build --preset default --target hv_debcontrol)" >&2; exit 1; }

if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
  else
    # A tree without its history: the newest of the source files.
    SOURCE_DATE_EPOCH=$(find "$root/src" "$root/bundle" "$root/LICENSE" -type f -printf '%T@\n' | sort -n | tail -1 | cut -d. -f1)
  fi
fi
export SOURCE_DATE_EPOCH
export LC_ALL=C TZ=UTC

package=hv-example-fx-lp1
name=hv_example_fx_lp1
version=$("$gen" control any 0 0 | sed -n 's/^Version: //p')
presets_dir="Kelvaron/Halvane 1st-order lowpass example"
[[ -d "$all/presets/$presets_dir" ]] || { echo "make-debs: no $all/presets/$presets_dir" >&2; exit 1; }
stage_root=$(mktemp -d /tmp/hv-debs.XXXXXX)
trap 'rm -rf "$stage_root"' EXIT

for cpu in x86_64 aarch64; do
  case $cpu in
    x86_64) arch=amd64 tools= ;;
    aarch64) arch=arm64 tools=aarch64-linux-gnu- ;;
  esac
  vst3=$all/$name.vst3/Contents
  for file in "$vst3/$cpu-linux/$name.so" "$vst3/Resources/moduleinfo.json" \
      "$all/lv2/$cpu-linux/$name.lv2/$name.so" "$all/clap/$cpu-linux/$name.clap"; do
    [[ -s $file ]] || { echo "make-debs: no $file (tools/build-all.sh default aarch64-linux)" >&2; exit 1; }
  done
  stage=$stage_root/$arch
  lib=$stage/usr/lib
  doc=$stage/usr/share/doc/$package
  mkdir -p "$lib/vst3/$name.vst3/Contents" "$lib/lv2" "$lib/clap" "$stage/usr/share/vst3/presets/$presets_dir" "$doc" "$stage/DEBIAN"
  cp -R "$vst3/$cpu-linux" "$vst3/Resources" "$lib/vst3/$name.vst3/Contents/"
  cp -R "$all/lv2/$cpu-linux/$name.lv2" "$lib/lv2/"
  cp "$all/clap/$cpu-linux/$name.clap" "$lib/clap/"
  cp "$all/presets/$presets_dir/"*.vstpreset "$stage/usr/share/vst3/presets/$presets_dir/"

  modules=("$lib/vst3/$name.vst3/Contents/$cpu-linux/$name.so" "$lib/lv2/$name.lv2/$name.so" "$lib/clap/$name.clap")
  # As Debian strips a plug-in: no symbol table, no comment, no debug information.
  for module in "${modules[@]}"; do
    "${tools}strip" --remove-section=.comment --remove-section=.note --strip-unneeded "$module"
  done
  # The newest symbol version of the C library that any module references.
  libc=$(for module in "${modules[@]}"; do "${tools}objdump" -T "$module"; done |
    grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/^GLIBC_//' | sort -u -V | tail -1)
  [[ -n $libc ]] || { echo "make-debs: the $arch modules reference no GLIBC_ version" >&2; exit 1; }

  "$gen" copyright "$root/LICENSE" >"$doc/copyright"
  "$gen" changelog "$SOURCE_DATE_EPOCH" | gzip -9n >"$doc/changelog.gz"

  # Fixed modes whatever the umask or the build left, and no time later than
  # the source's.
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod 0644 {} +
  (cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
  chmod 0644 "$stage/DEBIAN/md5sums"
  # Installed-Size as dpkg-gencontrol counts it: KiB per file, rounded up,
  # and one for each directory.
  size=$(cd "$stage" && find usr \( -type f -printf '%s\n' \) -o \( -type d -printf '1024\n' \) |
    awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
  "$gen" control "$arch" "$size" "$libc" >"$stage/DEBIAN/control"
  chmod 0644 "$stage/DEBIAN/control"
  find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

  deb=$out/${package}_${version}_$arch.deb
  rm -f "$deb"
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
  echo "deb: $deb (libc6 >= $libc, $size KiB installed)"
done
