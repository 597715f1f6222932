# Built-in resources. Each file is linked into the program and every test binary as the symbols
# _binary_<name>_start / _binary_<name>_end ("." and "-" in the name become "_"); the framework
# finds them at run time with dlopen(NULL) + dlsym, so the binaries export their symbols.
#
#   vt_add_resource(<name> <file> [DEPENDS <target-or-file>...])
#     registers <file> under the built-in name <name>; a later call with the same name
#     replaces an earlier one (placeholders give way to the real art).
#   vt_finalize_resources()  (root CMakeLists, after every folder) makes the target vt_resources.

set_property(GLOBAL PROPERTY VT_RESOURCE_NAMES "")

function(vt_add_resource name file)
  cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
  get_property(names GLOBAL PROPERTY VT_RESOURCE_NAMES)
  list(REMOVE_ITEM names ${name})
  list(APPEND names ${name})
  set_property(GLOBAL PROPERTY VT_RESOURCE_NAMES "${names}")
  set_property(GLOBAL PROPERTY VT_RESOURCE_FILE_${name} "${file}")
  set_property(GLOBAL PROPERTY VT_RESOURCE_DEPS_${name} "${R_DEPENDS}")
endfunction()

add_library(vt_resources INTERFACE)

function(vt_finalize_resources)
  get_property(names GLOBAL PROPERTY VT_RESOURCE_NAMES)
  set(objs "")
  set(resdir ${CMAKE_BINARY_DIR}/resources)
  file(MAKE_DIRECTORY ${resdir})
  foreach(name ${names})
    get_property(file GLOBAL PROPERTY VT_RESOURCE_FILE_${name})
    get_property(deps GLOBAL PROPERTY VT_RESOURCE_DEPS_${name})
    string(MAKE_C_IDENTIFIER "${name}" ident)
    set(obj ${resdir}/${ident}.o)
    # ld names the symbols after the path it is given, so it runs inside the folder with the
    # bare resource name.
    file(MAKE_DIRECTORY ${resdir}/${ident}.d)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${resdir}/${ident}.d/${name}
      COMMAND ${CMAKE_LINKER} -r -b binary -z noexecstack -o ${obj} ${name}
      WORKING_DIRECTORY ${resdir}/${ident}.d
      DEPENDS ${file} ${deps}
      COMMENT "Embedding resource ${name}")
    list(APPEND objs ${obj})
  endforeach()
  add_custom_target(vt_resource_objects DEPENDS ${objs})
  add_dependencies(vt_resources vt_resource_objects)
  target_link_libraries(vt_resources INTERFACE ${objs})
endfunction()
