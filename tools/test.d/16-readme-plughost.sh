#!/usr/bin/env bash
# Every example line of README's plughost section (the indented lines that
# start with `plughost `) runs as shown, with its placeholders standing for
# real files of the default build: BUNDLE and BUNDLE.vst3 for the VST 3
# bundle, BUNDLE.lv2 for the LV2 bundle, NAME.clap for the CLAP module,
# in.wav, A.wav, B.wav and FILE.wav for audio files (A and B the same
# render), out.wav and OUT.wav for outputs, state.bin for a saved state,
# "<factory preset>.vstpreset" for that factory preset's file, and so on.
# A line that fails, and a placeholder this stage does not know (a word in
# capitals, or a file name it has no file for), fail the stage: the README's
# examples cannot go stale. `plughost find` looks where hosts look, with a
# home of its own in which the build is installed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
failures=0
fail() { echo "readme-plughost: $*" >&2; failures=$((failures + 1)); }

cmake --preset default >/dev/null
cmake --build --preset default --target hv_installable plughost >/dev/null
build=$root/build/default
host=$build/tools/host/plughost
work=$(mktemp -d /tmp/hv-readme-plughost.XXXXXX)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home" "$work/out"
HOME=$home cmake --install build/default >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }

# The files the placeholders stand for; the inputs made here.
"$host" generate "$work/in.wav" --signal demo --seconds 1 >/dev/null
"$host" render "$build/hv_example_fx_lp1.vst3" "$work/in.wav" "$work/a.wav" --set Cutoff=700 \
  --state-out "$work/state.bin" >/dev/null
cp "$work/a.wav" "$work/b.wav"
"$host" generate "$work/stereo.wav" --channels 2 --seconds 1 >/dev/null
"$host" preset save "$build/hv_example_fx_lp1.vst3" "$work/mine.vstpreset" --set Cutoff=2500 >/dev/null
declare -A stands_for=(
  [BUNDLE]=$build/hv_example_fx_lp1.vst3 [BUNDLE.vst3]=$build/hv_example_fx_lp1.vst3
  [NAME.vst3]=$build/hv_example_fx_lp1.vst3
  [BUNDLE.lv2]=$build/hv_example_fx_lp1.lv2 [NAME.lv2]=$build/hv_example_fx_lp1.lv2
  [NAME.clap]=$build/hv_example_fx_lp1.clap [BUNDLE.clap]=$build/hv_example_fx_lp1.clap
  [in.wav]=$work/in.wav [IN.wav]=$work/in.wav [FILE.wav]=$work/in.wav [stereo.wav]=$work/stereo.wav
  [A.wav]=$work/a.wav [B.wav]=$work/b.wav
  [out.wav]=$work/out/out.wav [OUT.wav]=$work/out/OUT.wav
  [state.bin]=$work/state.bin [after.bin]=$work/out/after.bin
  [mine.vstpreset]=$work/mine.vstpreset
  [response.svg]=$work/out/response.svg [OUT.svg]=$work/out/OUT.svg
  [response.csv]=$work/out/response.csv [OUT.csv]=$work/out/OUT.csv
)
for preset in "$build"/presets/*/*/*.vstpreset; do
  stands_for[$(basename "$preset")]=$preset
done

# The example lines, their comments cut off.
mapfile -t lines < <(awk '/^## / { on = /^## plughost/; next }
  on && /^    plughost / { sub(/^ +/, ""); sub(/[ \t]+#.*$/, ""); print }' README.md)
((${#lines[@]})) || { echo "readme-plughost: README's plughost section shows no 'plughost ' line" >&2; exit 1; }
n=0
for line in "${lines[@]}"; do
  n=$((n + 1))
  # Split as the shell would, quotes and all, without expanding anything.
  if ! xargs printf '%s\0' <<<"$line" >"$work/words" 2>/dev/null; then
    fail "cannot split '$line' (a quote left open?)"
    continue
  fi
  mapfile -d '' -t words <"$work/words"
  command=("$host")
  unknown=""
  for word in "${words[@]:1}"; do
    if [[ -n ${stands_for[$word]+set} ]]; then
      command+=("${stands_for[$word]}")
    elif [[ $word =~ ^[A-Z][A-Z0-9_]*(\.[A-Za-z0-9]+)?$ || $word =~ \.(wav|aiff|flac|bin|svg|csv|vstpreset|clap|lv2|vst3|json|txt)$ ]]; then
      unknown+=" $word"
    else
      command+=("$word")
    fi
  done
  if [[ -n $unknown ]]; then
    fail "'$line': no file for the placeholder(s)$unknown (tools/test.d/16-readme-plughost.sh)"
    continue
  fi
  status=0
  (cd "$work" && HOME=$home "${command[@]}" >"$work/line.log" 2>&1) || status=$?
  if ((status == 0)); then
    echo "readme-plughost: ok  $line"
  else
    tail -5 "$work/line.log" >&2
    fail "'$line' failed (exit $status)"
  fi
done
((failures == 0)) && echo "readme-plughost: all $n example lines of README's plughost section run"
((failures == 0))
