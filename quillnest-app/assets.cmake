# The front-end, built into this build folder's QUILLNEST_FRONTEND_DIST (its
# dist depends on the stylesheet origin, so every build folder has its own)
# and embedded into quillnest_core as a generated source.

pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

add_executable(generate_assets
  ${CMAKE_CURRENT_SOURCE_DIR}/tools/generate_assets.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/lib/assets/perfect_hash.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/lib/assets/siphash.cpp)
target_include_directories(generate_assets PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/lib)
target_link_libraries(generate_assets PRIVATE PkgConfig::BROTLIENC OpenSSL::Crypto Threads::Threads)

# Everything the front-end build reads: the files of frontend/ but its
# installed packages (npm's own record of them stands in) and a dist of its own.
find_program(NODE_EXECUTABLE node REQUIRED)
set(frontend_dir ${PROJECT_SOURCE_DIR}/frontend)
file(GLOB frontend_entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${frontend_dir}/*)
set(frontend_inputs)
foreach(entry ${frontend_entries})
  get_filename_component(name ${entry} NAME)
  if(name MATCHES "^(node_modules|dist|\\..*)$")
    continue()
  elseif(IS_DIRECTORY ${entry})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${entry}/*)
    list(APPEND frontend_inputs ${files})
  else()
    list(APPEND frontend_inputs ${entry})
  endif()
endforeach()
if(EXISTS ${frontend_dir}/node_modules/.package-lock.json)
  set(frontend_installed ${frontend_dir}/node_modules/.package-lock.json)
endif()
# The list is a dependency too, so that a removed file rebuilds; file(CONFIGURE)
# touches it only when the list changes.
list(JOIN frontend_inputs "\n" frontend_input_listing)
set(frontend_input_list ${CMAKE_CURRENT_BINARY_DIR}/generated/frontend-inputs.txt)
file(CONFIGURE OUTPUT ${frontend_input_list} CONTENT "${frontend_input_listing}\n" @ONLY)

# The script compares the inputs by content and builds only when they
# changed; the stamp changes only when the dist does, so a rebuild that
# gives the same dist embeds nothing anew.
set(frontend_stamp ${CMAKE_BINARY_DIR}/frontend/dist.stamp)
add_custom_command(
  OUTPUT ${frontend_stamp}
  COMMAND ${NODE_EXECUTABLE} ${frontend_dir}/build/build-dist.mjs ${frontend_input_list}
          "${QUILLNEST_CDN_ORIGIN}" ${QUILLNEST_FRONTEND_DIST} ${frontend_stamp}
  DEPENDS ${frontend_inputs} ${frontend_input_list} ${frontend_installed}
  COMMENT "Building the front-end into ${QUILLNEST_FRONTEND_DIST} if its inputs changed"
  VERBATIM)

set(generated_assets ${CMAKE_CURRENT_BINARY_DIR}/generated/assets.generated.cpp)
add_custom_command(
  OUTPUT ${generated_assets}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND generate_assets ${QUILLNEST_FRONTEND_DIST} ${generated_assets}
  DEPENDS generate_assets ${frontend_stamp}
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
