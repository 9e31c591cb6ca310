# Fails when a source of a layer includes a folder or a library the layer may not see.
# Called at build time with -DLAYER=name -DALLOWED="a;b" -DFOLDERS="every project folder"
# -DFORBIDDEN_SYSTEM="regex" -DFILES="..." -DSTAMP=file.
# Quoted and angle includes are read alike: a quoted path, or an angle path that starts with a
# project folder, must start with an allowed folder; no path may climb with ".."; and a library
# the layer may not use is refused whichever brackets name it.
cmake_minimum_required(VERSION 3.25)
set(errors "")
foreach(file ${FILES})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(path ${CMAKE_MATCH_1})
    set(quoted OFF)
    if(line MATCHES "include[ \t]*\"")
      set(quoted ON)
    endif()
    set(folder "")
    if(path MATCHES "^([^/]+)/")
      set(folder ${CMAKE_MATCH_1})
    endif()
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      string(APPEND errors "  ${file}: ${line} (climbs out of its folder)\n")
    elseif(folder AND (quoted OR folder IN_LIST FOLDERS) AND NOT folder IN_LIST ALLOWED)
      string(APPEND errors "  ${file}: ${line} (${LAYER} may include only: ${ALLOWED})\n")
    elseif(FORBIDDEN_SYSTEM AND path MATCHES "${FORBIDDEN_SYSTEM}")
      string(APPEND errors "  ${file}: ${line} (${LAYER} may not use this library)\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "layer '${LAYER}' includes across a forbidden line:\n${errors}"
                      "See docs/ARCHITECTURE.md for what each folder may include.")
endif()
file(TOUCH ${STAMP})
