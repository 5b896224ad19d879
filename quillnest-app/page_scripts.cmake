# Scripts the core hands to web pages, embedded as string constants.

set(core_page_scripts ${CMAKE_CURRENT_BINARY_DIR}/generated/clip_scripts.hpp)
set(clip_extract_js ${CMAKE_CURRENT_SOURCE_DIR}/src/lib/clip/clip_extract.js)
add_custom_command(
  OUTPUT ${core_page_scripts}
  COMMAND ${CMAKE_COMMAND} -DOUT=${core_page_scripts} -DNAMES=kClipExtractScript -DFILES=${clip_extract_js}
          -DNAMESPACE=quillnest::clip -P ${PROJECT_SOURCE_DIR}/desktop/embed_text.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/desktop/embed_text.cmake ${clip_extract_js}
  COMMENT "Embedding the clip extraction script")
target_sources(quillnest_core PRIVATE ${core_page_scripts})
target_include_directories(quillnest_core PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
