// kestrum-host's command line run in process on the plug-in under test, and the scratch files a
// test makes in the working directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kestrum-host/Commands.h"

namespace kestrum::suite {

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

inline RunResult runHost(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = cli::runCommandLine("kestrum-host", cli::allCommands(), args, out, err);
  return {code, out.str(), err.str()};
}

// Files and directories named with the fixture's prefix, gone before they are used and after each test.
class ScratchFilesTest : public ::testing::Test {
 protected:
  explicit ScratchFilesTest(std::string prefix) : prefix_(std::move(prefix)) {}

  std::string file(const std::string& name) {
    paths_.push_back(prefix_ + name);
    std::filesystem::remove_all(paths_.back());
    return paths_.back();
  }
  void TearDown() override {
    for (const std::string& path : paths_) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }

 private:
  std::string prefix_;
  std::vector<std::string> paths_;
};

}  // namespace kestrum::suite
