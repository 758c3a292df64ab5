# Compiler settings for code that goes into the plug-in module.
#
# The audio arithmetic must give the same bits on every target and compiler:
# no contraction into fused multiply-add and no value-changing reordering
# (never -ffast-math). The module carries no C++ runtime: no exceptions, no
# RTTI, no thread-safe static guards.
# The floating-point rules alone, for test and benchmark code that inlines the
# filter's per-sample operations and must compute the same bits.
function(hv_float_flags target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise)
  else()
    target_compile_options(${target} PRIVATE -ffp-contract=off)
  endif()
endfunction()

# The hardening Debian's tools give a package's build (dpkg-buildflags with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all), which lintian looks for in the
# packages' modules; tools/test.d/62-debian.sh checks that the modules get
# every flag this machine's dpkg-buildflags gives. None of them changes an
# arithmetic instruction. _FORTIFY_SOURCE needs an optimized build (glibc
# warns otherwise, an error under HV_WERROR). The stack protector stays off
# on AArch64: glibc keeps its guard there in the dynamic loader
# (__stack_chk_guard of ld-linux-aarch64.so.1), which would make the module
# need a third library besides libc.so.6 and libm.so.6.
function(hv_linux_hardening target)
  target_compile_options(${target} PRIVATE -Wformat -Werror=format-security -Wdate-time)
  target_compile_definitions(${target} PRIVATE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
  endif()
endfunction()

function(hv_module_flags target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise /GR- /EHs-c- /W4 /Zc:__cplusplus)
    target_compile_definitions(${target} PRIVATE _HAS_EXCEPTIONS=0 _CRT_SECURE_NO_WARNINGS)
    if(HV_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE
      -ffp-contract=off -fno-exceptions -fno-rtti -fno-threadsafe-statics
      -fno-asynchronous-unwind-tables
      -fvisibility=hidden -fvisibility-inlines-hidden
      -Wall -Wextra)
    # Every function starts on a 64-byte line, so that where the linker
    # places the filter's code (after whatever the objects before it hold)
    # never splits its per-sample loop over two lines of the CPU's code
    # caches: one such split cost a third more time per block of 32.
    target_compile_options(${target} PRIVATE -falign-functions=64)
    # Paths below the source tree as relative ones in the debug information,
    # which the build ID covers: a checkout in another folder builds the
    # same module, to the byte.
    target_compile_options(${target} PRIVATE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
    if(HV_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      hv_linux_hardening(${target})
    endif()
    # AArch64 Linux compilers call libgcc for atomics by default, whose
    # choice between the two instruction forms is a static constructor
    # (and a call of getauxval): the exchange of the spin flag is inlined.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
      target_compile_options(${target} PRIVATE -mno-outline-atomics)
    endif()
  endif()
endfunction()
