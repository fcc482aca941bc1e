#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "settings/config.h"
#include "settings/paths.h"
#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

using ojson = nlohmann::ordered_json;

[[maybe_unused]] ::testing::Environment* const g_data =
    ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

TEST(GrammarDomains, SpokenDomainTable) {
  const struct {
    const char* text;
    std::optional<std::string> domain;
  } cases[] = {
      {"example dot com khol", "example.com"},
      {"Example Dot Com", "example.com"},
      {"www dot example dot com", "example.com"},
      {"w w w dot example dot com", "example.com"},
      {"www.example.com", "example.com"},
      {"triple w dot example dot org", "example.org"},
      {"www dot my example dot org", "myexample.org"},
      {"ex ample dot in", "example.in"},
      {"99 example dot com", "99example.com"},
      {"example's dot org", "examples.org"},
      {"my-example dot in", "my-example.in"},
      {"example dot co dot in", "example.co.in"},
      {"example dot co", std::nullopt},
      {"mail dot example dot com", "example.com"},
      {"example dot company", std::nullopt},
      {"example dot com pe jao", "example.com"},
      {"ab dot com", std::nullopt},
      {"x dot ai", std::nullopt},
      {"example kholo", std::nullopt},
      {"", std::nullopt},
      // leading command, wake and chatter words are no part of the name
      {"open example dot com", "example.com"},
      {"vantorix please open my shop dot in", "myshop.in"},
      {"arre bhai go to example dot org", "example.org"},
      {"open dot com", "open.com"},  // a lone word stays the name
  };
  for (const auto& c : cases) EXPECT_EQ(_spoken_domain(c.text), c.domain) << "input: " << c.text;
}

TEST(GrammarDomains, KnownSiteAgainstTheList) {
  const ojson sites = ojson::array({"  Example.IN ", "meridukan.com", "shopkart.in", "mysite.org"});
  EXPECT_EQ(_known_site("example.com", sites), std::optional<std::string>("example.in"));
  EXPECT_EQ(_known_site("meridukaan.com", sites), std::optional<std::string>("meridukan.com"));
  EXPECT_EQ(_known_site("shopcart.com", sites), std::optional<std::string>("shopkart.in"));
  EXPECT_EQ(_known_site("mystore.com", sites), std::nullopt);  // ratio about 0.769
  EXPECT_EQ(_known_site("", sites), std::nullopt);
}

TEST(GrammarDomains, KnownSiteTieKeepsTheFirstEntry) {
  const ojson sites = ojson::array({"abcdx.com", "abcdy.in", 42});
  EXPECT_EQ(_known_site("abcdz.org", sites), std::optional<std::string>("abcdx.com"));
}

TEST(GrammarDomains, KnownSiteNeedsAList) {
  for (const ojson& bad : {ojson(), ojson::array(), ojson("example.in"), ojson{{"a", "example.in"}},
                           ojson(3), ojson(false)})
    EXPECT_EQ(_known_site("example.com", bad), std::nullopt) << bad.dump();
}

// The one-argument form reads the `sites` setting on every call.
TEST(GrammarDomains, KnownSiteReadsTheSetting) {
  const std::filesystem::path settings = paths::data("settings.json");
  std::filesystem::create_directories(settings.parent_path());
  std::ofstream(settings) << R"({"sites": ["Example.IN"]})";
  config::_reset_for_tests();
  EXPECT_EQ(_known_site("example.com"), std::optional<std::string>("example.in"));
  std::ofstream(settings) << R"({"sites": "example.in"})";
  config::_reset_for_tests();
  EXPECT_EQ(_known_site("example.com"), std::nullopt);
  std::error_code ec;
  std::filesystem::remove(settings, ec);
  config::_reset_for_tests();
}

}  // namespace
}  // namespace agent
