# Cost of the processor's process() per call, through the loaded bundle,
# against the engine alone on the same blocks; and the LV2 module's run and
# the CLAP module's process.
add_executable(hv_process_bench ${CMAKE_CURRENT_LIST_DIR}/process_bench.cpp)
target_link_libraries(hv_process_bench PRIVATE hv_engine hv_dsp hv_test_support benchmark::benchmark)
add_dependencies(hv_process_bench hv_example_fx_lp1)
if(TARGET hv_lv2_host)
  target_link_libraries(hv_process_bench PRIVATE hv_lv2_host)
  target_compile_definitions(hv_process_bench PRIVATE HV_HAVE_LV2)
  add_dependencies(hv_process_bench hv_example_fx_lp1_lv2)
endif()
if(TARGET hv_clap_host)
  target_link_libraries(hv_process_bench PRIVATE hv_clap_host)
  target_compile_definitions(hv_process_bench PRIVATE HV_HAVE_CLAP)
  add_dependencies(hv_process_bench hv_example_fx_lp1_clap)
endif()
