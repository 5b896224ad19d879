# Extra libraries of the application core and its tests.

if(QUILLNEST_BUILD_TESTS)
  # The export tests read the written pages back with an HTML parser. The
  # test program is defined after this file is read, hence the deferred call.
  pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
  cmake_language(DEFER CALL target_link_libraries quillnest_app_tests PRIVATE PkgConfig::GUMBO)
  # The import tests write PDF files of their own.
  cmake_language(DEFER CALL target_link_libraries quillnest_app_tests PRIVATE quillnest_convert_testing)
endif()

# The URL parser maps international domain names with ICU's UTS #46.
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(quillnest_core PUBLIC PkgConfig::ICU_UC)

# Outgoing HTTP(S) through libcurl, and the TLS, LDAP, SSH and other libraries
# behind it, only in the module opened with the first request; whatever
# makes requests is built with it. The AI key protection uses libcrypto's AES-GCM.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
find_package(OpenSSL REQUIRED)
quillnest_add_module(quillnest_net quillnest-net ${CMAKE_CURRENT_SOURCE_DIR}/modules/net/curl_transfer.cpp)
target_include_directories(quillnest_net PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/lib)
target_link_libraries(quillnest_net PRIVATE PkgConfig::CURL)
add_dependencies(quillnest_core quillnest_net)
target_link_libraries(quillnest_core PUBLIC quillnest_modules OpenSSL::Crypto)
if(QUILLNEST_BUILD_TESTS)
  # Fake HTTPS servers of the tests.
  cmake_language(DEFER CALL target_link_libraries quillnest_app_tests PRIVATE OpenSSL::SSL)
endif()
