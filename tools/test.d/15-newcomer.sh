#!/usr/bin/env bash
# The README's fresh-machine demo as a newcomer meets it: a copy of the tree
# as it stands (every tracked file, changed or not, and the new ones git does
# not ignore: no build/ folder comes along), an empty home of its own and a
# bare environment, and the demo command taken from README's "On a fresh
# machine" section, run to its end. Then what the demo promises: the output
# WAVs, the state, response.svg, the VST 3, LV2 and CLAP plug-ins in ~/.vst3,
# ~/.lv2 and ~/.clap, the factory presets in ~/.vst3/presets, a summary that
# names them all, and LV2 and CLAP renders with the VST 3 renders' samples.
# Before it, an unknown option and a missing input are refused before
# anything is built or installed; after it, a file that is no audio is
# refused before anything is installed, and your own file with --prefix and
# --out is rendered, everything put there and nothing in the home.
# It builds in its copy, with every core unless CMAKE_BUILD_PARALLEL_LEVEL
# says otherwise.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
failures=0
fail() { echo "newcomer: $*" >&2; failures=$((failures + 1)); }

# The first indented `bash tools/demo.sh` line of the section.
demo=$(awk '/^## / { on = /^## On a fresh machine/; next }
            on && /^    bash tools\/demo\.sh/ { sub(/^ +/, ""); sub(/ +#.*/, ""); print; exit }' README.md)
[[ -n $demo ]] || { echo "newcomer: README's 'On a fresh machine' shows no 'bash tools/demo.sh' line" >&2; exit 1; }
echo "newcomer: README's demo command: $demo"

work=$(mktemp -d /tmp/hv-newcomer.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/tree
mkdir -p "$copy"
if git rev-parse --git-dir >/dev/null 2>&1; then
  # Tracked files deleted in the working tree are gone for the newcomer too.
  git ls-files -z -co --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file || -L $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -C "$copy" -xf -
else
  tar --exclude=./build -cf - . | tar -C "$copy" -xf -
fi
[[ ! -e $copy/build ]] || { echo "newcomer: the copy holds a build/ folder" >&2; exit 1; }

# run HOME LOG [ARGUMENT...]: the README's command with those arguments
# added, in the copy, in a bare environment with that home.
run() {
  local home=$1 log=$2
  shift 2
  local keep=()
  [[ -n ${CMAKE_BUILD_PARALLEL_LEVEL:-} ]] && keep+=("CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL")
  (cd "$copy" && env -i HOME="$home" PATH="$PATH" LANG=C.UTF-8 TERM=dumb "${keep[@]}" \
    bash -c "$demo"' "$@"' demo "$@" >"$log" 2>&1)
}
empty_home() { mkdir -p "$work/$1" && echo "$work/$1"; }
home_is_empty() { [[ -z "$(ls -A "$1")" ]]; }

echo "--- refused before anything is built"
for refused in "--frob|unknown option --frob" "missing.wav|missing.wav: no such file" \
    "--out|--out needs a folder"; do
  args=${refused%%|*} said=${refused#*|}
  home=$(empty_home "home-refused")
  if run "$home" "$work/refused.log" $args; then
    fail "'$demo $args' succeeded"
  fi
  grep -qF -- "$said" "$work/refused.log" || fail "'$demo $args' does not say '$said': $(cat "$work/refused.log")"
  home_is_empty "$home" || fail "'$demo $args' left $(ls -A "$home" | xargs) in the home"
  [[ ! -e $copy/build ]] || fail "'$demo $args' built before refusing"
  rm -rf "$home" "$copy/build"
done
((failures == 0)) && echo "newcomer: --frob, missing.wav and a bare --out are refused with nothing built or installed"

echo "--- the demo, on a fresh copy"
home=$(empty_home home)
if ! run "$home" "$work/demo.log"; then
  tail -40 "$work/demo.log" >&2
  echo "newcomer: '$demo' failed on a fresh copy" >&2
  exit 1
fi
sed -n '/^== done/,$p' "$work/demo.log"
host=$copy/build/default/tools/host/plughost
out=$copy/build/demo
vst3=$home/.vst3/hv_example_fx_lp1.vst3
lv2=$home/.lv2/hv_example_fx_lp1.lv2
clap=$home/.clap/hv_example_fx_lp1.clap
preset_folder=$(cd "$copy/build/default/presets" && echo */*)
presets=$home/.vst3/presets/$preset_folder

for file in demo-input.wav demo-output.wav demo-warm-tape.wav demo-lv2-output.wav demo-lv2-warm-tape.wav \
    demo-clap-warm-tape.wav response.svg response.csv; do
  [[ -s $out/$file ]] || fail "no $out/$file"
done
[[ "$(stat -c %s "$out/demo-state.bin" 2>/dev/null)" == 4 ]] || fail "$out/demo-state.bin is not the 4-byte state"
grep -q '<svg' "$out/response.svg" || fail "response.svg is no SVG"
for file in "$vst3/Contents/x86_64-linux/hv_example_fx_lp1.so" "$vst3/Contents/Resources/moduleinfo.json" \
    "$lv2/manifest.ttl" "$lv2/hv_example_fx_lp1.ttl" "$lv2/presets.ttl" "$lv2/hv_example_fx_lp1.so" "$clap"; do
  [[ -s $file ]] || fail "the demo did not install ${file#"$home/"}"
done
for preset in "$copy"/bundle/presets/*.vstpreset; do
  cmp -s "$preset" "$presets/$(basename "$preset")" || fail "no factory preset ${presets#"$home/"}/$(basename "$preset")"
done
extra=$(cd "$home" && ls -A | grep -vx -e .vst3 -e .lv2 -e .clap || true)
[[ -z $extra ]] || fail "the demo wrote $(echo $extra) in the home"
for named in "installed VST 3:  $vst3" "installed LV2:    $lv2" "installed CLAP:   $clap" "factory presets:  $presets"; do
  grep -qF -- "$named" "$work/demo.log" || fail "the summary does not say '$named'"
done

# compare prints "differing N"; it may exit 1 when N is not 0.
differing() { { "$host" compare "$1" "$2" || true; } | awk '$1 == "differing" { print $2 }'; }
for pair in "demo-output.wav demo-lv2-output.wav" "demo-warm-tape.wav demo-lv2-warm-tape.wav" \
    "demo-warm-tape.wav demo-clap-warm-tape.wav"; do
  read -r a b <<<"$pair"
  n=$(differing "$out/$a" "$out/$b")
  [[ $n == 0 ]] || fail "$b: '$n' samples differ from $a"
done
# ... and the renders are filtered: neither is the input, nor the other.
for pair in "demo-input.wav demo-output.wav" "demo-input.wav demo-warm-tape.wav" "demo-output.wav demo-warm-tape.wav"; do
  read -r a b <<<"$pair"
  n=$(differing "$out/$a" "$out/$b")
  [[ -n $n && $n != 0 ]] || fail "$b has the samples of $a"
done
((failures == 0)) && echo "newcomer: the demo installed the VST 3, LV2 and CLAP plug-ins and the presets; LV2 and CLAP render the VST 3 samples"

echo "--- refused before anything is installed, and --prefix, --out"
echo "not audio" >"$copy/notes.txt"
home=$(empty_home home-not-audio)
run "$home" "$work/not-audio.log" notes.txt && fail "'$demo notes.txt' succeeded"
grep -q '^demo: notes.txt: ' "$work/not-audio.log" || fail "'$demo notes.txt' does not name notes.txt: $(cat "$work/not-audio.log")"
home_is_empty "$home" || fail "'$demo notes.txt' left $(ls -A "$home" | xargs) in the home"

home=$(empty_home home-prefix)
# Your own audio: any length, here the first render's.
cp "$out/demo-output.wav" "$copy/my.wav"
if run "$home" "$work/prefix.log" my.wav --prefix there --out results; then
  for file in lib/vst3/hv_example_fx_lp1.vst3/Contents/x86_64-linux/hv_example_fx_lp1.so \
      lib/lv2/hv_example_fx_lp1.lv2/manifest.ttl lib/clap/hv_example_fx_lp1.clap \
      "share/vst3/presets/$preset_folder/Warm Tape.vstpreset"; do
    [[ -s $copy/there/$file ]] || fail "--prefix there: no there/$file"
  done
  [[ -s $copy/results/demo-clap-warm-tape.wav && -s $copy/results/response.svg ]] || fail "--out results: no results in results/"
  frames() { "$host" wavinfo "$1" | awk '$1 == "frames" { print $2 }'; }
  [[ "$(frames "$copy/results/demo-output.wav")" == "$(frames "$copy/my.wav")" ]] ||
    fail "the render of my.wav is not as long as my.wav"
  [[ ! -e $copy/results/demo-input.wav ]] || fail "with my.wav the demo still generated its own input"
  home_is_empty "$home" || fail "--prefix left $(ls -A "$home" | xargs) in the home"
else
  tail -20 "$work/prefix.log" >&2
  fail "'$demo my.wav --prefix there --out results' failed"
fi
((failures == 0)) && echo "newcomer: a file that is no audio is refused with nothing installed; my.wav with --prefix and --out is rendered, everything put there"
((failures == 0))
