// No identifier in our sources begins with an underscore and an upper-case letter: C++ reserves
// those to the implementation in every scope. The compiler has no warning for it, so the sources
// are read here, with comments and literals blanked out.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments, string and character literals (raw ones too) turned into spaces;
// line breaks stay so a finding keeps its line.
std::string code_only(const std::string& s) {
  std::string out = s;
  const std::size_t n = s.size();
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  std::size_t i = 0;
  while (i < n) {
    if (s.compare(i, 2, "//") == 0) {
      std::size_t j = s.find('\n', i);
      j = j == std::string::npos ? n : j;
      blank(i, j);
      i = j;
    } else if (s.compare(i, 2, "/*") == 0) {
      std::size_t j = s.find("*/", i + 2);
      j = j == std::string::npos ? n : j + 2;
      blank(i, j);
      i = j;
    } else if (s.compare(i, 2, "R\"") == 0 && (i == 0 || !ident_char(s[i - 1]) || s[i - 1] == '8' ||
                                                s[i - 1] == 'u' || s[i - 1] == 'U' || s[i - 1] == 'L')) {
      const std::size_t open = s.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      std::size_t j = s.find(close, open);
      j = j == std::string::npos ? n : j + close.size();
      blank(i, j);
      i = j;
    } else if (s[i] == '"' || (s[i] == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(s[i - 1]))))) {
      // A quote after a letter or digit is a digit separator (1'000) or a prefix's literal.
      const char q = s[i];
      std::size_t j = i + 1;
      while (j < n && s[j] != q && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      blank(i, j + 1);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// Names C++ reserves, each with the lines it stands on.
std::map<std::string, std::set<int>> reserved_names(const std::string& code) {
  std::map<std::string, std::set<int>> found;
  int line = 1;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '\n') ++line;
    if (code[i] != '_' || i + 1 >= code.size() || !std::isupper(static_cast<unsigned char>(code[i + 1]))) continue;
    if (i > 0 && ident_char(code[i - 1])) continue;
    std::size_t j = i + 1;
    while (j < code.size() && ident_char(code[j])) ++j;
    found[code.substr(i, j - i)].insert(line);
    i = j - 1;
  }
  return found;
}

TEST(ReservedNames, TheScanSeesCodeOnly) {
  const std::string src =
      "int _Bad = 1;  // _InComment\n"
      "const char* s = \"_InString\", *r = R\"x(_InRaw)x\";\n"
      "char c = '_'; int n = 1'000; int _lower = 0;\n"
      "/* _InBlock\n */ int x_Y = 2; auto v = _Second;\n";
  auto found = reserved_names(code_only(src));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found["_Bad"], std::set<int>{1});
  EXPECT_EQ(found["_Second"], std::set<int>{5});
}

TEST(ReservedNames, NoneInOurSources) {
  const char* root_env = std::getenv("VTX_SOURCE_DIR");
  ASSERT_TRUE(root_env && *root_env) << "VTX_SOURCE_DIR is not set";
  const fs::path root = root_env;
  std::ostringstream report;
  int files = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = fs::relative(it->path(), root);
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      // Build folders, tool state and downloaded packages are not our sources.
      if (name.front() == '.' || name == "node_modules" || (it.depth() == 0 && name.rfind("build", 0) == 0))
        it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
    ++files;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [ident, lines] : reserved_names(code_only(text)))
      for (int l : lines) report << rel.generic_string() << ":" << l << ": " << ident << "\n";
  }
  EXPECT_GT(files, 50) << "the sources were not found under " << root;
  EXPECT_EQ(report.str(), "") << "identifiers C++ reserves (drop the leading underscore):\n";
}

}  // namespace
