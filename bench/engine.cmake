# engine_bench: the engine against the bare output recursion and its peers
# (JUCE's smoothed first-order TPT lowpass when Debian's juce-modules-source
# is installed, a textbook one-pole, a conventional TPT one-pole), settled and
# gliding, in one binary. Needs only the signal path.
set(HV_JUCE_MODULES /usr/share/juce/modules CACHE PATH "JUCE modules for the engine benchmark's JUCE peer")
if(EXISTS ${HV_JUCE_MODULES}/juce_dsp/juce_dsp.h)
  # A benchmark peer only: linked into this benchmark and nothing else.
  set(hv_juce_defines JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_STANDALONE_APPLICATION=1 JUCE_USE_CURL=0
      JUCE_WEB_BROWSER=0 JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_USE_MP3AUDIOFORMAT=0 JUCE_USE_LAME_AUDIO_FORMAT=0
      JUCE_USE_WINDOWS_MEDIA_FORMAT=0 NDEBUG=1)
  add_library(hv_bench_juce STATIC
    ${HV_JUCE_MODULES}/juce_core/juce_core.cpp
    ${HV_JUCE_MODULES}/juce_audio_basics/juce_audio_basics.cpp
    ${HV_JUCE_MODULES}/juce_audio_formats/juce_audio_formats.cpp
    ${HV_JUCE_MODULES}/juce_dsp/juce_dsp.cpp)
  target_include_directories(hv_bench_juce SYSTEM PUBLIC ${HV_JUCE_MODULES})
  target_compile_definitions(hv_bench_juce PUBLIC ${hv_juce_defines})
  target_compile_options(hv_bench_juce PRIVATE -w)
  find_package(Threads REQUIRED)
  find_package(ZLIB REQUIRED)
  target_link_libraries(hv_bench_juce PUBLIC Threads::Threads ZLIB::ZLIB ${CMAKE_DL_LIBS})
  set(hv_juce_peer ${CMAKE_CURRENT_LIST_DIR}/juce_peer.cpp)
else()
  message(STATUS "engine_bench: no JUCE modules in ${HV_JUCE_MODULES}, the JUCE peer is left out")
  set(hv_juce_peer ${CMAKE_CURRENT_LIST_DIR}/juce_peer_none.cpp)
endif()
add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp ${hv_juce_peer})
target_link_libraries(engine_bench PRIVATE hv_engine hv_dsp benchmark::benchmark)
if(TARGET hv_bench_juce)
  target_link_libraries(engine_bench PRIVATE hv_bench_juce)
endif()
# The noise source and engine set-up of the signal-path tests.
target_include_directories(engine_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/dsp ${PROJECT_SOURCE_DIR}/tests/support
                                                ${PROJECT_SOURCE_DIR}/src)
# The bare recursion inlines the filter's own per-sample code: same rules.
hv_float_flags(engine_bench)
set_target_properties(engine_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# The same benchmark over a second build of the signal path whose functions
# all start 32 bytes further into their 64-byte lines (padding before each
# entry, never run): the difference between the two binaries is what code
# placement alone does to the figures.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MINGW)
  file(GLOB hv_shifted_dsp_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/dsp/*.cpp)
  add_library(hv_signal_path_shifted OBJECT ${hv_shifted_dsp_sources} ${PROJECT_SOURCE_DIR}/src/plugin/engine.cpp)
  target_include_directories(hv_signal_path_shifted PUBLIC ${PROJECT_SOURCE_DIR}/src/dsp ${PROJECT_SOURCE_DIR}/src/plugin)
  hv_module_flags(hv_signal_path_shifted)
  target_compile_options(hv_signal_path_shifted PRIVATE -fpatchable-function-entry=32,32)
  if(HV_DSP_AVX2_FLAGS)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/dsp/hv_lp1_block_avx2.cpp PROPERTIES COMPILE_OPTIONS
                                "${HV_DSP_AVX2_FLAGS}")
  endif()
  add_executable(engine_bench_shifted ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp ${hv_juce_peer})
  target_link_libraries(engine_bench_shifted PRIVATE hv_signal_path_shifted benchmark::benchmark)
  if(TARGET hv_bench_juce)
    target_link_libraries(engine_bench_shifted PRIVATE hv_bench_juce)
  endif()
  target_include_directories(engine_bench_shifted PRIVATE ${PROJECT_SOURCE_DIR}/tests/dsp
                                                           ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/src)
  hv_float_flags(engine_bench_shifted)
  set_target_properties(engine_bench_shifted PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
