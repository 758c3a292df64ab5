# `cmake --install` of one plug-in as its format's hosts expect it: in the
# user's own folder for that format when the prefix is the default one (a
# user install), in PREFIX/<folder> otherwise, replacing what an earlier
# install left there. The module inside is stripped (the build tree keeps its
# symbols and debug information), but on macOS, where the code signature
# covers the file and stripping would void it.
#
#   hv_install_plugin(SOURCE <the file or bundle folder as built>
#                     TARGETS <the targets that build SOURCE>
#                     USER_FOLDER <the user's folder, as the install script
#                                  evaluates it: "\$ENV{HOME}/.lv2">
#                     PREFIX_FOLDER <below the prefix: lib/lv2>
#                     [MODULE <the module's path inside a bundle folder>])
#
# `hv_installable` builds everything the install rules install: build it
# before `cmake --install` (tools/demo.sh does). Each rule adds the targets
# that make its files, so a new installed file cannot be left unbuilt.
add_custom_target(hv_installable)

function(hv_install_plugin)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;USER_FOLDER;PREFIX_FOLDER;MODULE" "TARGETS")
  if(NOT arg_TARGETS)
    message(FATAL_ERROR "hv_install_plugin(SOURCE ${arg_SOURCE}): name the TARGETS that build it")
  endif()
  add_dependencies(hv_installable ${arg_TARGETS})
  get_filename_component(name "${arg_SOURCE}" NAME)
  set(module "")
  if(arg_MODULE)
    set(module "/${arg_MODULE}")
  endif()
  set(strip "")
  if(NOT APPLE AND CMAKE_STRIP)
    set(strip "${CMAKE_STRIP}")
  endif()
  install(CODE "
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"${HV_DEFAULT_INSTALL_PREFIX}\")
    set(hv_dir \"${arg_USER_FOLDER}\")
  else()
    set(hv_dir \"\${CMAKE_INSTALL_PREFIX}/${arg_PREFIX_FOLDER}\")
  endif()
  file(REMOVE_RECURSE \"\$ENV{DESTDIR}\${hv_dir}/${name}\")
  # file(INSTALL) puts DESTDIR before its destination itself.
  if(IS_DIRECTORY \"${arg_SOURCE}\")
    file(INSTALL DESTINATION \"\${hv_dir}\" TYPE DIRECTORY FILES \"${arg_SOURCE}\" USE_SOURCE_PERMISSIONS)
  else()
    file(INSTALL DESTINATION \"\${hv_dir}\" TYPE FILE FILES \"${arg_SOURCE}\" USE_SOURCE_PERMISSIONS)
  endif()
  set(hv_module \"\$ENV{DESTDIR}\${hv_dir}/${name}${module}\")
  if(NOT \"${strip}\" STREQUAL \"\" AND NOT IS_DIRECTORY \"\${hv_module}\")
    message(STATUS \"Stripping: \${hv_module}\")
    execute_process(COMMAND \"${strip}\" --strip-all \"\${hv_module}\" RESULT_VARIABLE hv_status)
    if(NOT hv_status EQUAL 0)
      message(FATAL_ERROR \"strip failed on \${hv_module}\")
    endif()
  endif()
")
endfunction()
