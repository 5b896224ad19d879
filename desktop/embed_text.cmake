# Writes a header with text files as string constants:
#   cmake -DOUT=<header> -DNAMES=a,b -DFILES=x.js,y.js [-DNAMESPACE=ns] -P embed_text.cmake
# A file that does not exist yields an empty string. The namespace is
# quillnest::desktop unless given.
string(REPLACE "," ";" NAMES "${NAMES}")
string(REPLACE "," ";" FILES "${FILES}")
if(NOT NAMESPACE)
  set(NAMESPACE quillnest::desktop)
endif()
set(content "// Generated at build time. Do not edit.\n#pragma once\n#include <string_view>\nnamespace ${NAMESPACE} {\n")
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  set(text "")
  if(EXISTS ${file})
    file(READ ${file} text)
  endif()
  string(APPEND content "inline constexpr std::string_view ${name} = R\"QNEMBED(${text})QNEMBED\";\n")
endforeach()
string(APPEND content "}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUT} "${content}")
