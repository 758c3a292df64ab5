# Cross-build for Linux AArch64 with Debian's cross toolchain
# (g++-aarch64-linux-gnu). Programs built here run under qemu-user (Debian's
# qemu-user-static, see tools/qemu-run.sh), which also lets CTest and
# gtest_discover_tests run the AArch64 test programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(HV_CROSS_PREFIX aarch64-linux-gnu)
# HV_AARCH64_CLANG=ON: clang for the same target, on the same headers and
# libraries (the cross g++'s).
if(HV_AARCH64_CLANG)
  find_program(CMAKE_C_COMPILER NAMES clang-14 clang REQUIRED)
  find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
  set(CMAKE_C_COMPILER_TARGET ${HV_CROSS_PREFIX})
  set(CMAKE_CXX_COMPILER_TARGET ${HV_CROSS_PREFIX})
else()
  find_program(CMAKE_C_COMPILER NAMES ${HV_CROSS_PREFIX}-gcc REQUIRED)
  find_program(CMAKE_CXX_COMPILER NAMES ${HV_CROSS_PREFIX}-g++ REQUIRED)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${HV_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(hv_toolchain_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${hv_toolchain_root}/tools/qemu-run.sh)
