#!/usr/bin/env bash
# The layers of src/ by their #include lines: src/dsp and src/plugin (the
# core) include nothing of a format, and each format folder (src/vst3,
# src/lv2, src/clap) includes the core and nothing of another format. A
# quoted include counts by the file it names, resolved from the including
# file's folder and from src/; an angled one by its first folder (lv2/,
# clap/: the formats' own headers).
#
#   tools/check-includes.sh [SRC-DIR]     default: the repository's src/
set -euo pipefail
src=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../src}" && pwd)
formats=(vst3 lv2 clap)

# The layer a resolved path or an angled include lies in: a format's name,
# "core", or nothing.
layer_of_path() {
  case "$1" in
    "$src"/dsp/* | "$src"/plugin/*) echo core ;;
    "$src"/*/*) local rest=${1#"$src"/}; echo "${rest%%/*}" ;;
  esac
}
layer_of_angled() {
  local first=${1%%/*}
  for format in "${formats[@]}"; do [[ "$first" == "$format" ]] && echo "$format" && return; done
  return 0
}

fail=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  own=$(layer_of_path "$file")
  [[ -n "$own" ]] || continue
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    target=""
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      name=${BASH_REMATCH[1]}
      for base in "$(dirname "$file")" "$src"; do
        if [[ -e "$base/$name" ]]; then target=$(layer_of_path "$(realpath -m "$base/$name")"); break; fi
      done
    elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      target=$(layer_of_angled "${BASH_REMATCH[1]}")
    fi
    [[ -z "$target" || "$target" == core || "$target" == "$own" ]] && continue
    if [[ "$own" == core ]]; then
      echo "src/$rel:$number: the core includes the $target format: $text"
    else
      echo "src/$rel:$number: the $own format includes the $target format: $text"
    fi
    fail=1
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | sort -z)
exit $fail
