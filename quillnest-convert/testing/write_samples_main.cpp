// write_convert_samples FOLDER: the sample report in every format the
// converter reads, as sample.<extension>; the tests of the formats that
// go through LibreOffice and the end-to-end drop share one run of it.
#include <cstdio>
#include <exception>

#include "sample_documents.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_convert_samples FOLDER\n", stderr);
    return 2;
  }
  try {
    quillnest::convert::testing::write_samples(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_convert_samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
