/*
 * Checks page assembly at two levels: string cases with parts served from an in-memory table, and
 * one run over real files in a temporary folder. The string cases compare whole pages, so every
 * line break counts, or expect std::runtime_error for input that must be refused.
 */
#include "web/page_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Keys are full names as a placeholder writes them. The two parts with end tags vary the letter
// case and put a space before ">", since the search must catch both forms.
std::map<std::string, std::string> PARTS = {
    {"page/a.css", "body { x: 1; }\n"},
    {"page/one.js", "const A = 1;\n"},
    {"page/two.js", "const B = 2;\n"},
    {"page/bare.js", "const C = 3;"},
    {"page/ends.js", "const s = '</SCRIPT>';\n"},
    {"page/style_end.css", "a { } </style >\n"},
};

// Throws the same type as the file reader does, so a missing part looks alike in both kinds of
// test.
std::string from_table(const std::string& name) {
  auto it = PARTS.find(name);
  if (it == PARTS.end()) throw std::runtime_error("no part " + name);
  return it->second;
}

TEST(PageSource, PlaceholdersBecomeOneInlineElementEach) {
  struct Case {
    std::string markup;
    std::string page;
  };
  for (const Case& c : std::vector<Case>{
           {"<p>no parts</p>\n<!-- a comment -->\n", "<p>no parts</p>\n<!-- a comment -->\n"},
           {"<head>\n<!-- inline style: page/a.css -->\n</head>\n",
            "<head>\n<style>\nbody { x: 1; }\n</style>\n</head>\n"},
           // Parts in the order named, an empty line between two, one per line or several.
           {"<!-- inline script:\n     page/two.js\n     page/one.js\n-->\n",
            "<script>\nconst B = 2;\n\nconst A = 1;\n</script>\n"},
           {"<!-- inline script: page/one.js page/two.js -->",
            "<script>\nconst A = 1;\n\nconst B = 2;\n</script>"},
           // A part without its last line break still ends its line.
           {"<!-- inline script: page/bare.js page/one.js -->",
            "<script>\nconst C = 3;\n\nconst A = 1;\n</script>"},
           {"a<!-- inline style: page/a.css -->b<!-- inline script: page/one.js -->c",
            "a<style>\nbody { x: 1; }\n</style>b<script>\nconst A = 1;\n</script>c"},
       })
    EXPECT_EQ(hud_page::assemble(c.markup, from_table), c.page) << c.markup;
}

// One exception type covers the refusals, whether they come from the placeholder checks, the name
// check, the reader or the end tag search.
TEST(PageSource, RefusesWhatWouldServeABrokenPage) {
  for (const char* markup : {
           "<!-- inline script: page/one.js",               // never closed
           "<!-- inline module: page/one.js -->",           // unknown kind
           "<!-- inline script page/one.js -->",            // no kind
           "<!-- inline script: -->",                       // no parts
           "<!-- inline script: page/missing.js -->",       // the reader throws
           "<!-- inline script: one.js -->",                // not under page/
           "<!-- inline script: page/../index.html -->",    // out of the folder
           "<!-- inline script: page/sub/one.js -->",
           "<!-- inline script: page/.hidden.js -->",
           "<!-- inline script: /etc/passwd -->",
           "<!-- inline script: page/ends.js -->",          // would end the script early
           "<!-- inline style: page/style_end.css -->",
       })
    EXPECT_THROW(hud_page::assemble(markup, from_table), std::runtime_error) << markup;
  // The other kind's end tag is only text.
  EXPECT_NO_THROW(hud_page::assemble("<!-- inline style: page/ends.js -->", from_table));
}

TEST(PageSource, AssemblesAFileWithThePartsBesideIt) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("vtx-page-source-" + std::to_string(::getpid()));
  fs::create_directories(dir / "page");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read below.
  std::ofstream(dir / "index.html", std::ios::binary) << "<!-- inline script: page/x.js -->\n";
  // The part ends in "\n", so no break is added, and binary mode on both sides keeps the "\r".
  std::ofstream(dir / "page" / "x.js", std::ios::binary) << "let x;\r\n";
  EXPECT_EQ(hud_page::assemble_file(dir / "index.html"), "<script>\nlet x;\r\n</script>\n");
  // With the markup still there, the next call fails in the part reader; the call after it fails
  // on the markup itself.
  fs::remove(dir / "page" / "x.js");
  EXPECT_THROW(hud_page::assemble_file(dir / "index.html"), std::runtime_error);
  EXPECT_THROW(hud_page::assemble_file(dir / "absent.html"), std::runtime_error);
  // With an error code passed in, a failed removal is not thrown and does not fail the test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
