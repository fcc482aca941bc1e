/*
 * Checks the packed assets against the source folder they were built from. The tests read the raw
 * table for the stream format and go through get() and keys() for the content, so lookup and
 * inflation are exercised together. The vendor checks run only when those files were packed.
 */
#include "web/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "web/assets_table.h"
#include "web/page_source.h"

namespace fs = std::filesystem;

namespace {

fs::path web_dir() { return VTX_WEB_SOURCE_DIR; }

// Binary mode keeps line endings as they are, so the comparison is byte for byte.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(HudAssets, EveryEntryIsAMaxCompressionZlibStreamOfTheSourceFile) {
  auto keys = hud_assets::keys();
  ASSERT_FALSE(keys.empty());
  ASSERT_TRUE(fs::is_regular_file(web_dir() / "index.html")) << web_dir();
  for (std::size_t i = 0; i < hud_assets::detail::ENTRY_COUNT; ++i) {
    const auto& e = hud_assets::detail::ENTRIES[i];
    // Guards the two header reads below, which need at least two bytes.
    ASSERT_GE(e.size, 2u) << e.key;
    // 0x78 0xDA is the zlib header for a 32 KB window with the highest compression level flagged.
    EXPECT_EQ(static_cast<unsigned char>(e.data[0]), 0x78) << e.key;
    EXPECT_EQ(static_cast<unsigned char>(e.data[1]), 0xDA) << e.key;
    fs::path src = web_dir() / e.key;
    if (std::string_view(e.key) == "index.html") {
      // The stored page is assembled from parts, so it is compared with the assembler's output
      // instead of the raw source file.
      EXPECT_EQ(*hud_assets::get(e.key), hud_page::assemble_file(src));
    } else if (fs::exists(src)) {
      // Entries without a file in the source folder get only the header checks above.
      EXPECT_EQ(*hud_assets::get(e.key), slurp(src)) << e.key;
    }
  }
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  // Advances by one character, so overlapping matches would count too.
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The page's parts live in the one stored page only.
TEST(HudAssets, ThePageIsOneFileWithOneInlineStyleSheetAndOneInlineScript) {
  auto page = *hud_assets::get("index.html");
  EXPECT_EQ(count(page, "<style"), 1u);
  // Together with the count above, this proves that the only style tag is bare, with no
  // attributes. The script tag is checked the same way.
  EXPECT_EQ(count(page, "<style>\n"), 1u);
  EXPECT_EQ(count(page, "</style>"), 1u);
  // the head's vendor scripts are loaded by the page's own script, after the first paint
  EXPECT_EQ(count(page, "<script"), 1u);
  EXPECT_EQ(count(page, "<script>\n"), 1u);
  EXPECT_EQ(count(page, "</script>"), 1u);
  // A marker left in the page would mean that a part was not inlined.
  EXPECT_EQ(count(page, "<!-- inline"), 0u);
  EXPECT_LT(page.find("</style>"), page.find("</head>"));
  EXPECT_LT(page.find("<script>\n"), page.find("</body>"));
  // rfind with position 0 matches only at the start, so this is a prefix test.
  for (const auto& k : hud_assets::keys()) EXPECT_NE(k.rfind("page/", 0), 0u) << k;
  EXPECT_FALSE(hud_assets::get("page/page.css"));
}

TEST(HudAssets, LookupIsByExactKeyOnly) {
  auto page = hud_assets::get("index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<html"), std::string::npos);
  // Near misses of stored names: a leading slash, other letter case, a folder, dot steps and a
  // backslash must not be resolved to a file.
  for (const char* miss : {"/index.html", "INDEX.HTML", "Index.html", "", "models/", "models",
                           "vendor/../index.html", "./index.html", "vendor\\fonts.css", "CMakeLists.txt"})
    EXPECT_FALSE(hud_assets::get(miss)) << miss;
}

TEST(HudAssets, HoldsTheVendorFilesUnderTheirFixedNames) {
  auto keys = hud_assets::keys();
  // One vendor file stands for the whole set: if it is missing the test is skipped, otherwise all
  // the names below must be there.
  if (std::find(keys.begin(), keys.end(), "vendor/three.min.js") == keys.end())
    GTEST_SKIP() << "vendor files were not fetched in this build";
  for (const char* k : {"vendor/three.min.js", "vendor/GLTFLoader.js", "vendor/fonts.css",
                        "vendor/LICENSE-three.txt", "vendor/LICENSE-fonts.txt",
                        "vendor/fonts/e8a5b1bf533e.woff2", "vendor/fonts/6925862a5123.woff2",
                        "vendor/fonts/189305bec403.woff2"})
    EXPECT_TRUE(hud_assets::get(k)) << k;
  auto font = hud_assets::get("vendor/fonts/6925862a5123.woff2");
  // WOFF2 files begin with these four bytes, so this catches an error page or other text stored
  // under a font's name.
  EXPECT_EQ(font->substr(0, 4), "wOF2");
  auto css = *hud_assets::get("vendor/fonts.css");
  std::size_t rules = 0;
  for (auto p = css.find("@font-face"); p != std::string::npos; p = css.find("@font-face", p + 1)) ++rules;
  EXPECT_EQ(rules, 13u);
  EXPECT_NE(hud_assets::get("vendor/three.min.js")->find("const e=\"128\""), std::string::npos);
  EXPECT_NE(hud_assets::get("vendor/GLTFLoader.js")->find("THREE.GLTFLoader"), std::string::npos);
}

}  // namespace
