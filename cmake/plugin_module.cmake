# A module a host loads, as every format's is made: the core and the
# format's glue linked by the C driver with nothing of the C++ runtime,
# libgcc folded in, and every symbol resolved when it is linked rather than
# when a host loads it.

# A sanitized module takes the sanitizer runtime from the executable that
# loads it, so its own link leaves those symbols open on purpose. Test
# modules linked like the shipped ones (tests/module) use it too.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(HV_MODULE_NO_UNDEFINED "")
else()
  set(HV_MODULE_NO_UNDEFINED -Wl,--no-undefined)
endif()

# hv_add_module(TARGET SOURCES file... GLUE object-library... [OUTPUT_NAME name])
# makes the MODULE library TARGET of SOURCES (the format's exported entry),
# its GLUE and the core, with the module flags and the link rules of the
# platform. The caller sets where it goes and what it is called beyond that.
function(hv_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME" "SOURCES;GLUE")
  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_GLUE} hv_plugin hv_engine hv_dsp)
  hv_module_flags(${target})
  set_target_properties(${target} PROPERTIES PREFIX "" LINKER_LANGUAGE C)
  if(arg_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()
  if(WIN32)
    # Only the format's entry carries dllexport, which turns automatic
    # exporting off.
    if(MSVC)
      # The static C runtime leaves nothing to install beside the DLL.
      set_target_properties(${target} PROPERTIES MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    else()
      # MinGW: libgcc folded in, so the DLL imports nothing but KERNEL32.dll
      # and msvcrt.dll.
      target_link_options(${target} PRIVATE -static-libgcc -Wl,--no-undefined)
    endif()
  elseif(APPLE)
    # An MH_BUNDLE against libSystem alone.
    target_link_options(${target} PRIVATE -Wl,-undefined,error -Wl,-dead_strip)
  else()
    target_link_options(${target} PRIVATE -static-libgcc ${HV_MODULE_NO_UNDEFINED} -Wl,--as-needed -Wl,-z,relro -Wl,-z,now)
    target_link_libraries(${target} PRIVATE m)
  endif()
endfunction()
