# One static library per layer. A layer compiles against an include tree that holds only the
# folders it may see, and a build step rejects includes across its lines, so a forbidden include
# fails the build instead of waiting for review. docs/ARCHITECTURE.md has the map.

# System headers that only the engine, render, audio and sdk layers may use.
# Debian installs Bullet under bullet/ as well as at the top of the include path.
set(STILTS_PRIVATE_LIBRARIES
    "^(sqlite3\\.h|SDL|GL/|EGL/|bt[A-Z]|Bullet|bullet/|LinearMath/|BulletCollision/|BulletDynamics/|imgui|backends/|tiny_obj_loader|stb)")

# Every folder of the project: an angle include that starts with one of them is a project
# include and is checked like a quoted one.
set(STILTS_PROJECT_FOLDERS
    platform engine data sdk core services ads skins race bots progression content headless
    render audio design app tests bench fuzz web)

# stilts_check_includes(target FILES file... ALLOWED dir... [SYSTEM_OK])
#   A build step that rejects includes across the layer's lines; the target it makes is
#   <target>_includes. The rule is kept as properties of the target for the Layers tests.
function(stilts_check_includes target)
  cmake_parse_arguments(L "SYSTEM_OK" "" "FILES;ALLOWED" ${ARGN})
  set(forbidden "")
  if(NOT L_SYSTEM_OK)
    set(forbidden "${STILTS_PRIVATE_LIBRARIES}")
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/layers/${target}.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${target} "-DALLOWED=${L_ALLOWED}"
            "-DFOLDERS=${STILTS_PROJECT_FOLDERS}" "-DFORBIDDEN_SYSTEM=${forbidden}"
            "-DFILES=${L_FILES}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${L_FILES} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of layer ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  set_target_properties(${target}_includes PROPERTIES STILTS_ALLOWED "${L_ALLOWED}"
                        STILTS_FORBIDDEN "${forbidden}")
endfunction()

# stilts_layer(target FOLDERS dir... [SEES dir...] [SYSTEM_OK])
#   FOLDERS: the folders whose sources form the library (each may include itself).
#   SEES: the other folders it may include. SYSTEM_OK: it may use the private libraries.
function(stilts_layer target)
  cmake_parse_arguments(L "SYSTEM_OK" "" "FOLDERS;SEES" ${ARGN})
  set(sources "")
  set(scanned "")
  foreach(dir ${L_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    # Platform seams: `name_web.cpp` stands in for `name.cpp` in the browser build only.
    foreach(f ${found})
      if(f MATCHES "_web\\.cpp$")
        if(EMSCRIPTEN)
          string(REGEX REPLACE "_web\\.cpp$" ".cpp" native ${f})
          list(REMOVE_ITEM found ${native})
        else()
          list(REMOVE_ITEM found ${f})
        endif()
      endif()
    endforeach()
    foreach(f ${STILTS_NATIVE_ONLY_SOURCES})
      list(REMOVE_ITEM found ${CMAKE_SOURCE_DIR}/${f})
    endforeach()
    list(APPEND sources ${found})
    list(APPEND scanned ${found} ${headers})
  endforeach()

  set(tree ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  set(allowed ${L_FOLDERS} ${L_SEES})
  foreach(dir ${allowed})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${tree}/${dir} SYMBOLIC)
  endforeach()

  set(system_ok "")
  if(L_SYSTEM_OK)
    set(system_ok SYSTEM_OK)
  endif()
  stilts_check_includes(${target} FILES ${scanned} ALLOWED ${allowed} ${system_ok})

  add_library(${target} STATIC ${sources})
  add_dependencies(${target} ${target}_includes)
  target_include_directories(${target} PRIVATE ${tree})
endfunction()
