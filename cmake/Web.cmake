# The browser build: emscripten's compiler, the libraries scripts/web-build made in its
# cache, and the link flags of the page. Included from the top CMakeLists.txt when the
# toolchain is emscripten (preset "web").

# Where scripts/web-build installs the libraries; TUMBLE_WEB_CACHE moves the whole cache.
if(DEFINED ENV{TUMBLE_WEB_CACHE})
  set(_web_cache "$ENV{TUMBLE_WEB_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_web_cache "$ENV{XDG_CACHE_HOME}/tumble-web")
else()
  set(_web_cache "$ENV{HOME}/.cache/tumble-web")
endif()
set(TUMBLE_WEB_PREFIX "${_web_cache}/prefix")
if(NOT EXISTS "${TUMBLE_WEB_PREFIX}/lib/pkgconfig/sdl2.pc")
  message(FATAL_ERROR "No web libraries in ${TUMBLE_WEB_PREFIX}: run scripts/web-build")
endif()

# Only the web libraries are found, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${TUMBLE_WEB_PREFIX}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
list(APPEND CMAKE_FIND_ROOT_PATH "${TUMBLE_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${TUMBLE_WEB_PREFIX}")

# Exceptions are part of the game's error handling (a bad scene file fails its load);
# WebAssembly's own exceptions cost less than emulating them in JavaScript.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The web compiler's libc++ has coroutines under their Technical Specification names only
# (see platform/core/Coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)

set(TUMBLE_ASSET_DIR /assets)
set(TUMBLE_WEB_PAGE_DIR "${CMAKE_SOURCE_DIR}/src/app/web")

# SDL's audio reaches these from inline JavaScript, which declares no dependencies. In a
# file: a '$' on the command line does not survive both ninja's and the shell's quoting.
file(WRITE "${CMAKE_BINARY_DIR}/web-library-functions.json" [=[["$autoResumeAudioContext", "$dynCall"]]=])

# The page: the game's canvas and loading bar, the assets and the fonts packed into one
# data file, WebGL 2, fetch for HTTP, IndexedDB behind the settings folder, and audio
# that starts with the first tap.

function(tumble_web_page target)
  # The packed assets are made at link time: a changed scene file links the page again.
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  set_target_properties(${target} PROPERTIES
    SUFFIX ".html"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
    LINK_DEPENDS "${TUMBLE_WEB_PAGE_DIR}/shell.html;${TUMBLE_WEB_PAGE_DIR}/pre.js;${TUMBLE_WEB_PAGE_DIR}/library.js;${assets}")
  set(fonts /usr/share/fonts/truetype/dejavu)
  target_link_options(${target} PRIVATE
    "--shell-file=${TUMBLE_WEB_PAGE_DIR}/shell.html"
    "--pre-js=${TUMBLE_WEB_PAGE_DIR}/pre.js"
    "--js-library=${TUMBLE_WEB_PAGE_DIR}/library.js"
    "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
    "--preload-file=${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
    "--preload-file=${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf"
    -sENVIRONMENT=web
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1
    -sFETCH=1
    -lidbfs.js
    -sEXPORTED_RUNTIME_METHODS=['FS']
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-functions.json"
    # This emcc's HTML minifier breaks the page.
    -sMINIFY_HTML=0)
endfunction()
