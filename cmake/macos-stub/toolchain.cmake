# Cross-build of the macOS x86_64 bundle on Linux, for checking its binary
# form only: clang 14 targets macOS 10.13 and ld64.lld-14 links against the
# stand-in system library in this directory (see README.md). On a Mac, use
# no toolchain file: the system SDK and linker do the same job.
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
set(CMAKE_OSX_ARCHITECTURES x86_64 CACHE STRING "")
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.13 CACHE STRING "")
set(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR} CACHE PATH "")

# Keep everything but libSystem out of the link: no stack-protector guard,
# no malloc+memset folded into calloc. -mlinker-version makes the driver
# speak the ld64 dialect that lld understands (-platform_version).
set(hv_stub_flags "-fno-stack-protector -fno-builtin-malloc")
set(CMAKE_C_FLAGS_INIT "${hv_stub_flags}")
# The module uses no C++ library header, and the stand-in has none.
set(CMAKE_CXX_FLAGS_INIT "${hv_stub_flags} -nostdinc++")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=${HV_LD64} -mlinker-version=609")
endforeach()

# The stand-in has no C++ library and no startup files to link programs
# with: the compiler checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
