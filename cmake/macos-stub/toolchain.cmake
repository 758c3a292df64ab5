# Cross-build of the macOS universal bundle (x86_64 and arm64) on Linux, for
# checking its binary form only: clang 14 compiles every file for both
# slices (x86_64 for macOS 10.13; arm64 for macOS 11.0, the first that runs
# on Apple silicon, to which the driver raises the minimum by itself),
# ld64.lld-14 links each slice against the stand-in system library in this
# directory (see README.md) and signs the arm64 one ad hoc, and the driver
# joins the two with lipo (bin/lipo: LLVM's). On a Mac, use no toolchain
# file: the system SDK and linker do the same job.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_SYSTEM_VERSION 17.0)   # Darwin 17 = macOS 10.13

find_program(CMAKE_C_COMPILER NAMES clang-14 clang REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
find_program(HV_LD64 NAMES ld64.lld-14 ld64.lld REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool-14 llvm-install-name-tool)
set(CMAKE_C_COMPILER_TARGET x86_64-apple-macos10.13)
set(CMAKE_CXX_COMPILER_TARGET x86_64-apple-macos10.13)
set(CMAKE_OSX_ARCHITECTURES "x86_64;arm64" CACHE STRING "")
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.13 CACHE STRING "")
set(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR} CACHE PATH "")

# Keep everything but libSystem out of the link: no stack-protector guard,
# no malloc+memset folded into calloc. -mlinker-version makes the driver
# speak the ld64 dialect that lld understands (-platform_version).
set(hv_stub_flags "-fno-stack-protector -fno-builtin-malloc -B${CMAKE_CURRENT_LIST_DIR}/bin")
set(CMAKE_C_FLAGS_INIT "${hv_stub_flags}")
# The module uses no C++ library header, and the stand-in has none.
set(CMAKE_CXX_FLAGS_INIT "${hv_stub_flags} -nostdinc++")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=${HV_LD64} -mlinker-version=609 -B${CMAKE_CURRENT_LIST_DIR}/bin")
endforeach()

# The stand-in has no C++ library and no startup files to link programs
# with: the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
