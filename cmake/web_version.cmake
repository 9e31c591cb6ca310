# Writes the service worker with the build's version: a digest of every file it caches, so any
# change to the page, the code, the data or the icons makes a new worker and a new cache.
#   cmake -DTEMPLATE=web/sw.js -DOUT=build/web/app/sw.js -DFILES="a|b|…" -P cmake/web_version.cmake
string(REPLACE "|" ";" files "${FILES}")
set(digests "")
foreach(f ${files})
  file(SHA256 "${f}" d)
  string(APPEND digests "${d}")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${TEMPLATE}" text)
string(REPLACE "@STILTS_VERSION@" "${version}" text "${text}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
