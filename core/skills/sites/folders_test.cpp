#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "core/skills/sites/site_builder.h"
#include "core/skills/sites/testing/sites_fixture.h"

namespace {

namespace fs = std::filesystem;
using site_builder::testing::SitesTest;

TEST(SlugOf, KeepsOnlyLowerLettersDigitsAndSingleHyphens) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"Meri Phone Shop!", "meri-phone-shop"},
      {"My Café & Bar", "my-caf-bar"},
      {"../etc/passwd", "etc-passwd"},
      {"", "site"},
      {std::nullopt, "site"},
      {"--", "site"},
      {"मेरी दुकान", "site"},
      {std::string(39, 'a') + " bbbb", nullptr},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(site_builder::slug_of(in), out ? std::string(out) : std::string(39, 'a')) << in.value_or("<none>");
  }
}

class Folders : public SitesTest {};

TEST_F(Folders, SitesFolderFromTheSettingElseTheHomeFolder) {
  EXPECT_EQ(site_builder::sites_dir(), sites.string());
  set_sites_dir("");
  base::testing::ScopedEnv home("HOME", "/home/tester");
  EXPECT_EQ(site_builder::sites_dir(), "/home/tester/VANTORIX Sites");
}

TEST_F(Folders, SafePathStaysInsideTheSiteFolder) {
  page("shop");
  page("shop/sub");
  fs::create_directories(sites / "shop" / "empty");
  page("shop2");
  page("shop-site");
  write(sites / "shop-site" / "sw.js", "//");
  page("clock-shop-" + std::string(28, 'x') + "-101502");  // 47 characters with its time suffix
  base::testing::TempDir outside;
  write(outside / "index.html", "<html>elsewhere</html>");
  fs::create_directory_symlink(outside.path(), sites / "linked");
  // A folder's page that is a link out of the site: to a file elsewhere, and to another site's page.
  fs::create_directories(sites / "shop" / "deep");
  fs::create_symlink(outside.path() / "index.html", sites / "shop" / "deep" / "index.html");
  fs::create_directories(sites / "shop" / "next");
  fs::create_symlink(sites / "shop2" / "index.html", sites / "shop" / "next" / "index.html");
  fs::create_directories(sites / "shop" / "same");
  fs::create_symlink(sites / "shop" / "index.html", sites / "shop" / "same" / "index.html");

  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"shop", "", "shop/index.html"},
      {"shop", "sub", "shop/sub/index.html"},
      {"shop", "sub/", "shop/sub/index.html"},
      {"shop", "empty", ""},
      {"shop", "missing.css", ""},
      {"Shop Site", "sw.js", "shop-site/sw.js"},
      {"shop", "../shop2/index.html", ""},
      {"shop", "../../index.html", ""},
      {"shop", (sites / "shop2" / "index.html").string(), ""},
      {"shop", (sites / "shop" / "index.html").string(), "shop/index.html"},
      {"linked", "", ""},
      {"shop", "deep", ""},
      {"shop", "deep/", ""},
      {"shop", "next/", ""},
      {"shop", "same/", "shop/index.html"},
      {"..", "shop/index.html", ""},
      {"nosuch", "", ""},
      {"clock-shop-" + std::string(28, 'x') + "-101502", "", "clock-shop-" + std::string(28, 'x') + "-101502/index.html"},
  };
  for (const auto& [slug, rel, want] : cases) {
    std::string expect = want.empty() ? "" : (fs::weakly_canonical(sites) / want).string();
    EXPECT_EQ(site_builder::safe_path(slug, rel), expect) << slug << " + " << rel;
  }
}

TEST_F(Folders, NewestIsTheSiteWrittenLast) {
  EXPECT_EQ(site_builder::_newest(), "");  // no sites folder yet
  fs::create_directories(sites / "not-a-site");
  write(sites / "loose.html", "x");
  EXPECT_EQ(site_builder::_newest(), "");
  page("older");
  page("newer");
  page("middle");
  auto now = fs::file_time_type::clock::now();
  fs::last_write_time(sites / "older" / "index.html", now - std::chrono::hours(2));
  fs::last_write_time(sites / "middle" / "index.html", now - std::chrono::hours(1));
  fs::last_write_time(sites / "newer" / "index.html", now);
  EXPECT_EQ(site_builder::_newest(), "newer");
}

TEST(TitleOf, FirstTitleFoldedAndCut) {
  const std::tuple<std::optional<std::string>, const char*> cases[] = {
      {"<TITLE>  My\n  App </TITLE><title>second</title>", "My App"},
      {"<title> </title>", "fallback"},
      {"<h1>no title</h1>", "fallback"},
      {std::nullopt, "fallback"},
      {"<title>Tom &amp; <b>Jerry</b></title>", "Tom &amp; <b>Jerry</b>"},
  };
  for (const auto& [html, want] : cases) EXPECT_EQ(site_builder::_title_of(html, "fallback"), want);
  std::string long_title;
  for (int i = 0; i < 70; ++i) long_title += "é";
  EXPECT_EQ(site_builder::_title_of("<title>" + long_title + "</title>", ""), text::cut(long_title, 60));
}

}  // namespace
