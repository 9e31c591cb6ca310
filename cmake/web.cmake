# The browser build (Emscripten): the same targets as the native build, with the dependencies
# that scripts/web-deps compiled from Debian's source packages, and link options for a page.
# Included from the top CMakeLists.txt in place of its find_package calls.

set(STILTS_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH
    "Where scripts/web-deps left the WebAssembly libraries")
if(NOT EXISTS "${STILTS_WEB_DEPS}/versions.cmake")
  message(FATAL_ERROR "no WebAssembly dependencies in ${STILTS_WEB_DEPS}: run scripts/web-deps")
endif()
include("${STILTS_WEB_DEPS}/versions.cmake")

# Saved in the page's virtual file system: assets and fonts are preloaded at these paths.
set(STILTS_RUNTIME_ASSET_DIR "/assets")
# Native-only sources with no browser counterpart (SDL event injection for window tests, the
# SDL2_mixer backend: the browser plays through audio/web_audio_web.cpp).
set(STILTS_NATIVE_ONLY_SOURCES "render/synthetic_events.cpp" "audio/sdl_audio.cpp")

# Exceptions carry the game's data and store errors; WebAssembly's own are the cheap kind.
add_compile_options(-fwasm-exceptions)
# Every byte is downloaded by the phone: the smallest code (a drawn frame costs about 2.5 ms of
# CPU either way), and the small allocator.
add_compile_options(-Oz)
# clang 14 reads our routines through <experimental/coroutine> (platform/coroutine_compat.h) and
# takes a routine that starts its successor for unbounded recursion: both warnings are noise.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
add_link_options(-fwasm-exceptions)

set(BULLET_INCLUDE_DIRS "${STILTS_WEB_BULLET}/include")
set(BULLET_LIBRARIES "${STILTS_WEB_BULLET}/lib/libBulletDynamics.a"
    "${STILTS_WEB_BULLET}/lib/libBulletCollision.a" "${STILTS_WEB_BULLET}/lib/libLinearMath.a")

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION "${STILTS_WEB_SQLITE}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${STILTS_WEB_SQLITE}/include")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${STILTS_WEB_HEADERS}")

# One thread: worker tasks run at their due time on the main thread (engine/workers_web.cpp).
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(stilts_web_imgui STATIC IMPORTED)
set_target_properties(stilts_web_imgui PROPERTIES
  IMPORTED_LOCATION "${STILTS_WEB_IMGUI}/lib/libimgui.a"
  INTERFACE_INCLUDE_DIRECTORIES "${STILTS_WEB_IMGUI}/include")
add_library(stilts_web_headers INTERFACE IMPORTED)
set_target_properties(stilts_web_headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${STILTS_WEB_HEADERS}")
set(STILTS_RENDER_LIBS stilts_web_imgui stilts_web_headers)

# The page: stilts.js + stilts.wasm + stilts.data beside web/index.html.
function(stilts_web_executable)
  add_executable(stilts app/main_web.cxx)
  target_include_directories(stilts PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(stilts stilts_app)
  set(out "${CMAKE_BINARY_DIR}/app")
  set_target_properties(stilts PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${out}" SUFFIX ".js")
  set(fonts /usr/share/fonts/truetype/dejavu)
  target_link_options(stilts PRIVATE
    -sENVIRONMENT=web -Oz -sMALLOC=emmalloc
    -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sEXPORTED_FUNCTIONS=_main,_stilts_state,_stilts_element,_stilts_buttons
    -sEXPORTED_RUNTIME_METHODS=ccall
    -lidbfs.js
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "SHELL:--preload-file ${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf")
  set_property(TARGET stilts APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js")
  set(web "${CMAKE_SOURCE_DIR}/web")
  add_custom_command(OUTPUT "${out}/index.html" "${out}/manifest.webmanifest"
    COMMAND ${CMAKE_COMMAND} -E copy "${web}/index.html" "${web}/manifest.webmanifest" "${out}/"
    DEPENDS "${web}/index.html" "${web}/manifest.webmanifest")
  # The home-screen icons, drawn from the default skin.
  set(skin "${CMAKE_SOURCE_DIR}/assets/Skins/00-classic.json")
  add_custom_command(OUTPUT "${out}/icon-192.png" "${out}/icon-512.png"
    COMMAND python3 "${web}/make_icons.py" "${skin}" "${out}"
    DEPENDS "${web}/make_icons.py" "${skin}" VERBATIM)
  # The service worker, versioned by a digest of everything it caches.
  set(cached "${out}/index.html" "${out}/manifest.webmanifest" "${out}/icon-192.png"
      "${out}/icon-512.png" "${out}/stilts.js" "${out}/stilts.wasm" "${out}/stilts.data")
  string(JOIN "|" cached_list ${cached})
  add_custom_command(OUTPUT "${out}/sw.js"
    COMMAND ${CMAKE_COMMAND} "-DTEMPLATE=${web}/sw.js" "-DOUT=${out}/sw.js" "-DFILES=${cached_list}"
            -P "${CMAKE_SOURCE_DIR}/cmake/web_version.cmake"
    DEPENDS stilts "${web}/sw.js" "${CMAKE_SOURCE_DIR}/cmake/web_version.cmake"
            "${out}/index.html" "${out}/manifest.webmanifest" "${out}/icon-192.png" "${out}/icon-512.png"
    VERBATIM)
  add_custom_target(stilts_page ALL DEPENDS "${out}/index.html" "${out}/sw.js")
  # Assets are packed at link time: an edited level or skin relinks the page.
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  set_property(TARGET stilts APPEND PROPERTY LINK_DEPENDS ${assets})
endfunction()
