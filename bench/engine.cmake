# engine_bench: engineProcess on 512-sample blocks, settled and gliding,
# against the bare output recursion and a conventional smoothed one-pole.
# Needs only the signal path, so it also builds in the DSP-only configuration.
add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_link_libraries(engine_bench PRIVATE hv_engine hv_dsp benchmark::benchmark)
# The noise source and engine set-up of the signal-path tests.
target_include_directories(engine_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/dsp)
# The bare recursion inlines the filter's own per-sample code: same rules.
hv_float_flags(engine_bench)
set_target_properties(engine_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
