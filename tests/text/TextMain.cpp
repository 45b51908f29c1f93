// editor_text_tests [gtest options] DOCS_FOLDER OUTPUT_FOLDER
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/text/TextTestPaths.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed every option it recognises from argv, so only the program
  // name and the two folders may remain here.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s [gtest options] DOCS_FOLDER OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  // These globals are read by the suite's tests, so they must be set before RUN_ALL_TESTS.
  TextTestPaths::Docs = argv[1];
  TextTestPaths::Output = argv[2];
  return RUN_ALL_TESTS();
}
