# Third-party libraries, all from Debian's packages (or, in the browser
# build, from Debian's sources compiled for WebAssembly by scripts/web).
find_package(PkgConfig REQUIRED)

add_library(glm_iface INTERFACE)
add_library(stb_iface INTERFACE)
if(EMSCRIPTEN)
  # Header-only libraries come from the host's Debian packages. Copy them
  # aside so the web compiler never sees the host's system headers.
  set(web_inc ${PROJECT_BINARY_DIR}/host-headers)
  file(COPY /usr/include/glm DESTINATION ${web_inc})
  file(COPY /usr/include/stb DESTINATION ${web_inc})
  file(COPY /usr/include/tiny_obj_loader.h DESTINATION ${web_inc})
  target_include_directories(glm_iface SYSTEM INTERFACE ${web_inc})
  target_include_directories(stb_iface SYSTEM INTERFACE ${web_inc}/stb)
else()
  find_path(GLM_INCLUDE glm/glm.hpp REQUIRED)
  target_include_directories(glm_iface SYSTEM INTERFACE ${GLM_INCLUDE})
  find_path(STB_INCLUDE stb_image_write.h PATHS /usr/include/stb REQUIRED)
  target_include_directories(stb_iface SYSTEM INTERFACE ${STB_INCLUDE})
endif()

add_library(bullet_iface INTERFACE)
add_library(sdl_iface INTERFACE)
add_library(gles_iface INTERFACE)
add_library(tinyobj_iface INTERFACE)
add_library(freetype_iface INTERFACE)
add_library(sdl_mixer_iface INTERFACE)
# The analytics uploader speaks HTTP(S) through libcurl natively; the
# browser build uses the page's fetch instead.
add_library(curl_iface INTERFACE)

if(EMSCRIPTEN)
  # Prefix made by scripts/web.
  set(INKFIST_WEB_PREFIX "" CACHE PATH "Prefix with SDL2 and Bullet built for the web")
  target_include_directories(bullet_iface SYSTEM INTERFACE ${INKFIST_WEB_PREFIX}/include/bullet)
  target_link_libraries(bullet_iface INTERFACE ${INKFIST_WEB_PREFIX}/lib/libbullet.a)
  target_include_directories(sdl_iface SYSTEM INTERFACE ${INKFIST_WEB_PREFIX}/include ${INKFIST_WEB_PREFIX}/include/SDL2)
  target_link_libraries(sdl_iface INTERFACE ${INKFIST_WEB_PREFIX}/lib/libSDL2.a)
  # The OBJ reader is header-only there: its implementation is compiled
  # into the program by app/commands (TINYOBJLOADER_IMPLEMENTATION).
  target_include_directories(tinyobj_iface SYSTEM INTERFACE ${web_inc})
  target_compile_definitions(tinyobj_iface INTERFACE INKFIST_TINYOBJ_HEADER_ONLY)
  # FreeType, built by scripts/web into a prefix of its own.
  set(INKFIST_WEB_FREETYPE_PREFIX "" CACHE PATH "Prefix with FreeType built for the web")
  target_include_directories(freetype_iface SYSTEM INTERFACE ${INKFIST_WEB_FREETYPE_PREFIX}/include/freetype2)
  target_link_libraries(freetype_iface INTERFACE ${INKFIST_WEB_FREETYPE_PREFIX}/lib/libfreetype.a)
  # SDL_mixer, built by scripts/web without decoders.
  set(INKFIST_WEB_MIXER_PREFIX "" CACHE PATH "Prefix with SDL_mixer built for the web")
  target_include_directories(sdl_mixer_iface SYSTEM INTERFACE ${INKFIST_WEB_MIXER_PREFIX}/include/SDL2)
  target_link_libraries(sdl_mixer_iface INTERFACE ${INKFIST_WEB_MIXER_PREFIX}/lib/libSDL2_mixer.a)
else()
  pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
  target_link_libraries(bullet_iface INTERFACE PkgConfig::BULLET)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  target_link_libraries(sdl_iface INTERFACE PkgConfig::SDL2)
  pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)
  target_link_libraries(gles_iface INTERFACE PkgConfig::GLES)
  find_path(TINYOBJ_INCLUDE tiny_obj_loader.h REQUIRED)
  find_library(TINYOBJ_LIB tinyobjloader REQUIRED)
  target_include_directories(tinyobj_iface SYSTEM INTERFACE ${TINYOBJ_INCLUDE})
  target_link_libraries(tinyobj_iface INTERFACE ${TINYOBJ_LIB})
  # The font files are read by FreeType, a parser made for untrusted fonts.
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  target_link_libraries(freetype_iface INTERFACE PkgConfig::FREETYPE)
  # The sound device's mixer.
  pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
  target_link_libraries(sdl_mixer_iface INTERFACE PkgConfig::SDL2_MIXER)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
  target_link_libraries(curl_iface INTERFACE PkgConfig::CURL)
endif()

# The studio tools (the event collector and its dashboard) run on a desk or
# a server, never in the browser: SQLite, the HTTP library and the JSON
# reader are only looked for in the native build.
add_library(sqlite_iface INTERFACE)
add_library(httplib_iface INTERFACE)
add_library(json_iface INTERFACE)
if(NOT EMSCRIPTEN)
  pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
  target_link_libraries(sqlite_iface INTERFACE PkgConfig::SQLITE)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(httplib_iface INTERFACE PkgConfig::HTTPLIB)
  find_package(nlohmann_json 3.10 REQUIRED)
  target_link_libraries(json_iface INTERFACE nlohmann_json::nlohmann_json)
endif()
