// Where the text suite finds the Windows editor's screenshots and writes what it draws: the
// two arguments its main takes (ctest passes docs/ and the suite's build folder).
#pragma once

#include <string>

namespace TextTestPaths {
inline std::string Docs = "docs";
inline std::string Output = ".";
}  // namespace TextTestPaths
