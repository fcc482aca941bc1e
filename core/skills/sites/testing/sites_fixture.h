#pragma once
// A site-builder test: a sites folder of its own given through the setting, no key for any
// model, and the builder's hooks and record put back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "base/wall_clock.h"
#include "core/skills/sites/site_builder.h"
#include "settings/testing/scoped_settings.h"

namespace site_builder::testing {

inline ::testing::Environment* const g_data_folder =
    ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

class SitesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.fresh({"SITES_DIR", "GEMINI_BASE_URL", "GROQ_BASE_URL", "GEMINI_MODEL", "GROQ_MODEL", "GROQ_MODELS"});
    set_sites_dir(sites.string());
    _set_last({});
  }
  void TearDown() override {
    LLM_FN = nullptr;
    NOW_FN = wall_clock::now;
    _set_last({});
    settings_.restore();
  }
  void set_sites_dir(const std::string& dir) { settings_.set("sites_dir", dir); }
  void set(const std::string& key, const std::string& value) { settings_.set(key, value); }

  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A site folder holding a page.
  void page(const std::string& slug, const std::string& html = "<html><title>t</title></html>") {
    write(sites / slug / "index.html", html);
  }

  base::testing::TempDir root;
  std::filesystem::path sites = root.path() / "Sites";

 private:
  config::testing::ScopedSettings settings_;
};

}  // namespace site_builder::testing
