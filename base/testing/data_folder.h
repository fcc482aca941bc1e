#pragma once
// The data folder is fixed at its first use, so a test program that touches it gets one folder of
// its own for the whole run: register this environment once per test program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/testing/temp_dir.h"

namespace base::testing {

class DataFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("VANTORIX_DATA", dir.path().c_str(), 1);
    ::unsetenv("VANTORIX_RELEASE");
  }
  TempDir dir;
};

}  // namespace base::testing
