# Sourced by the module checks of every format: what each Linux module a
# host loads must be, whatever its format.
#
#   elf_module_checks MODULE LABEL EXPORT...
#
# MODULE exports exactly EXPORT... and needs nothing but the C and math
# libraries: no C++ runtime, no libgcc_s, every symbol it takes from
# elsewhere versioned from glibc, and no static constructor. Prints what
# differs, each line after LABEL; returns 1 when anything does.
elf_module_checks() {
  local module=$1 label=$2 fail=0
  shift 2
  local exported expected needed undefined init_size
  exported=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort)
  expected=$(printf '%s\n' "$@" | sort)
  if [[ "$exported" != "$expected" ]]; then
    echo "$label: exported symbols differ from $(echo $expected):"
    echo "$exported"
    fail=1
  fi

  needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
  if [[ "$needed" != "$(printf '%s\n' libc.so.6 libm.so.6 | sort)" ]]; then
    echo "$label: needed libraries differ from libc.so.6 and libm.so.6:"
    echo "$needed"
    fail=1
  fi

  # The C runtime's own weak hooks are the one exception.
  undefined=$(nm -D --undefined-only "$module" | awk '{print $NF}' | grep -v -E '@GLIBC_[0-9.]+$' || true)
  undefined=$(echo "$undefined" | grep -v -E '^(__gmon_start__|_ITM_(de)?registerTMCloneTable|__cxa_finalize@.*)$' || true)
  if [[ -n "$undefined" ]]; then
    echo "$label: symbols not from the C library:"
    echo "$undefined"
    fail=1
  fi

  # The one .init_array entry a module may carry is the C runtime's own
  # (frame_dummy). A second one (say, libgcc's choice of atomic instructions
  # on AArch64) would run code at load.
  init_size=$((16#$(readelf -W -S "$module" | awk '$2 == ".init_array" { print $6 }' | grep . || echo 0)))
  if ((${init_size:-0} > 8)); then
    echo "$label: static constructors (.init_array of ${init_size} bytes)"
    fail=1
  fi
  return $fail
}

# The names MODULE takes from the C library, sorted, on one line.
elf_module_imports() {
  nm -D --undefined-only "$1" | awk '$1 == "U" { sub(/@.*/, "", $2); print $2 }' | sort | xargs
}
