# The front-end build (frontend/dist) embedded into quillnest_core as a
# generated source. scripts/build.sh runs `npm run build` before CMake.

set(QUILLNEST_FRONTEND_DIST ${PROJECT_SOURCE_DIR}/frontend/dist CACHE PATH
    "The front-end build that is embedded into the program")

pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

add_executable(generate_assets
  ${CMAKE_CURRENT_SOURCE_DIR}/tools/generate_assets.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/lib/assets/perfect_hash.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/lib/assets/siphash.cpp)
target_include_directories(generate_assets PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/lib)
target_link_libraries(generate_assets PRIVATE PkgConfig::BROTLIENC OpenSSL::Crypto Threads::Threads)

# Globbed so that a rebuilt front-end (new hashed names) re-embeds. A missing
# dist gives no files here; the generator then stops the build and says why.
file(GLOB_RECURSE frontend_dist_files CONFIGURE_DEPENDS ${QUILLNEST_FRONTEND_DIST}/*)
if(NOT EXISTS ${QUILLNEST_FRONTEND_DIST}/index.html)
  message(WARNING "${QUILLNEST_FRONTEND_DIST} has no index.html: run `npm run build` in frontend/ before building")
endif()

# The list itself is a dependency too, so that a removed file re-embeds;
# file(CONFIGURE) touches it only when the list changes.
list(JOIN frontend_dist_files "\n" frontend_dist_listing)
set(frontend_dist_list ${CMAKE_CURRENT_BINARY_DIR}/generated/frontend-dist-files.txt)
file(CONFIGURE OUTPUT ${frontend_dist_list} CONTENT "${frontend_dist_listing}\n" @ONLY)

set(generated_assets ${CMAKE_CURRENT_BINARY_DIR}/generated/assets.generated.cpp)
add_custom_command(
  OUTPUT ${generated_assets}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND generate_assets ${QUILLNEST_FRONTEND_DIST} ${generated_assets}
  DEPENDS generate_assets ${frontend_dist_files} ${frontend_dist_list}
  COMMENT "Embedding the front-end from ${QUILLNEST_FRONTEND_DIST}")
target_sources(quillnest_core PRIVATE ${generated_assets})
target_link_libraries(quillnest_core PRIVATE PkgConfig::BROTLIDEC)

# Redraws the committed logo and icons; not part of the normal build.
find_package(ZLIB REQUIRED)
add_executable(draw_logo EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/icons/draw_logo.cpp)
target_link_libraries(draw_logo PRIVATE ZLIB::ZLIB)
add_custom_target(redraw_icons
  COMMAND draw_logo 512 ${PROJECT_SOURCE_DIR}/frontend/public/logo.png
                    256 ${PROJECT_SOURCE_DIR}/icons/icon.png
                    32 ${PROJECT_SOURCE_DIR}/icons/icon-32x32.rgba
  COMMENT "Redrawing frontend/public/logo.png and icons/")

# The asset tests compare the table with the dist folder and recompute the
# script digests, and build small tables of their own; the test target is
# defined after this file.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/assets/embedded_assets_test.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS QUILLNEST_FRONTEND_DIST="${QUILLNEST_FRONTEND_DIST}")
function(quillnest_link_asset_tests)
  if(TARGET quillnest_app_tests)
    target_link_libraries(quillnest_app_tests PRIVATE OpenSSL::Crypto PkgConfig::BROTLIENC)
  endif()
endfunction()
cmake_language(DEFER CALL quillnest_link_asset_tests)
