#pragma once
// A test of the contacts book: its own data folder for the test program, emptied per test, with
// the settings and the contacts file written as each test needs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/json_io.h"
#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "core/contacts/contacts.h"
#include "settings/config.h"
#include "settings/paths.h"

namespace contacts::testing {

inline ::testing::Environment* const g_data_folder =
    ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(paths::DATA_DIR(), ec))
      std::filesystem::remove_all(e.path(), ec);
    std::filesystem::create_directories(paths::MEMORY_DIR(), ec);
    settings(json::object());
  }
  void TearDown() override { config::_reset_for_tests(program.path().string()); }

  // settings.json as given, looked up afresh.
  void settings(const json& s) {
    write(paths::data("settings.json"), s.dump());
    config::_reset_for_tests(program.path().string());
  }
  void store(const std::string& bytes) { write(STORE(), bytes); }
  void store(const json& data) { store(data.dump()); }
  std::string stored() const { return json_io::read_bytes(STORE()).value_or("<missing>"); }

  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  base::testing::TempDir program;
};

}  // namespace contacts::testing
