# Cross-build for Windows x64 with MinGW-w64 (Debian g++-mingw-w64-x86-64).
#
# The posix thread flavour of the compilers gives the tests std::thread; the
# module uses no threads, and links libgcc statically, so the flavour leaves
# no trace in its imports. Programs that run here go through Wine (see
# tools/wine-run.sh), which also lets CTest and gtest_discover_tests run the
# Windows test programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(HV_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${HV_MINGW_PREFIX}-gcc-posix ${HV_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${HV_MINGW_PREFIX}-g++-posix ${HV_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${HV_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${HV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs carry their own C++ runtime and threads library, so Wine
# needs no DLL search path beyond the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

get_filename_component(hv_toolchain_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${hv_toolchain_root}/tools/wine-run.sh)
