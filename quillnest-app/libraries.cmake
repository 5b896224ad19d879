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

# Outgoing HTTP(S) through libcurl; the AI key protection uses libcrypto's AES-GCM.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
find_package(OpenSSL REQUIRED)
target_link_libraries(quillnest_core PUBLIC PkgConfig::CURL OpenSSL::Crypto)
if(QUILLNEST_BUILD_TESTS)
  # Fake HTTPS servers of the tests.
  cmake_language(DEFER CALL target_link_libraries quillnest_app_tests PRIVATE OpenSSL::SSL)
endif()
