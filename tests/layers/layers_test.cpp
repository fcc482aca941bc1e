// The layers hold by construction: the graph of our libraries has no cycle, no library links one
// of a higher layer, and no source of ours includes a folder of a higher layer. The layers are
// those of cmake/layers.txt; the graph is the one CMake wrote when it configured this build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE = VTX_LAYERS_SOURCE;

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Folder prefix -> layer number, from cmake/layers.txt.
class Layers {
 public:
  Layers() {
    std::ifstream in(SOURCE / "cmake" / "layers.txt");
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      for (const std::string& w : words(line)) rank_[w] = n;
      ++n;
    }
  }
  bool empty() const { return rank_.empty(); }
  // The layer of a path from the source root: that of its longest named leading folders.
  std::optional<int> of(const fs::path& rel) const {
    std::optional<int> found;
    fs::path prefix;
    for (const fs::path& part : rel.parent_path()) {
      prefix /= part;
      if (auto it = rank_.find(prefix.generic_string()); it != rank_.end()) found = it->second;
    }
    return found;
  }
  // The layer's first folder, to name it in a failure.
  std::string name(int layer) const {
    for (const auto& [dir, n] : rank_)
      if (n == layer) return dir;
    return "?";
  }

 private:
  std::map<std::string, int> rank_;
};

struct Library {
  fs::path dir;
  std::vector<std::string> links;
};

std::map<std::string, Library> library_graph() {
  std::map<std::string, Library> g;
  std::ifstream in(VTX_LIBRARY_GRAPH);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name, dir, links;
    std::getline(fields, name, '\t');
    std::getline(fields, dir, '\t');
    std::getline(fields, links);
    g[name] = {fs::path(dir) / "CMakeLists.txt", words(links)};
  }
  return g;
}

TEST(Layers, TheLibraryGraphHasNoCycle) {
  const auto graph = library_graph();
  ASSERT_GT(graph.size(), 20u) << "no library graph at " << VTX_LIBRARY_GRAPH;
  enum Mark { unseen, open, done };
  std::map<std::string, Mark> mark;
  std::vector<std::string> path;
  std::vector<std::string> cycles;
  std::function<void(const std::string&)> visit = [&](const std::string& lib) {
    mark[lib] = open;
    path.push_back(lib);
    for (const std::string& dep : graph.at(lib).links) {
      if (mark[dep] == open) {
        std::string c;
        for (auto it = std::find(path.begin(), path.end(), dep); it != path.end(); ++it) c += *it + " -> ";
        cycles.push_back(c + dep);
      } else if (mark[dep] == unseen && graph.count(dep)) {
        visit(dep);
      }
    }
    path.pop_back();
    mark[lib] = done;
  };
  for (const auto& [lib, _] : graph)
    if (mark[lib] == unseen) visit(lib);
  EXPECT_TRUE(cycles.empty()) << [&] {
    std::string all;
    for (const std::string& c : cycles) all += "\n  " + c;
    return all;
  }();
}

TEST(Layers, NoLibraryLinksOneOfAHigherLayer) {
  const Layers layers;
  ASSERT_FALSE(layers.empty());
  const auto graph = library_graph();
  for (const auto& [lib, l] : graph) {
    auto mine = layers.of(l.dir);
    ASSERT_TRUE(mine) << lib << " lives in " << l.dir.parent_path() << ", a folder of no layer";
    for (const std::string& dep : l.links) {
      auto theirs = layers.of(graph.at(dep).dir);
      ASSERT_TRUE(theirs) << dep;
      EXPECT_LE(*theirs, *mine) << lib << " (" << layers.name(*mine) << ") links " << dep << " ("
                                << layers.name(*theirs) << ")";
    }
  }
}

// Test code (tests, their helpers and end-to-end folders) may reach anything.
bool is_test_code(const fs::path& rel) {
  const std::string name = rel.filename().string();
  if (name.ends_with("_test.cpp")) return true;
  for (const fs::path& part : rel.parent_path())
    if (part == "testing" || part == "e2e") return true;
  return false;
}

TEST(Layers, NoSourceIncludesAFolderOfAHigherLayer) {
  const Layers layers;
  ASSERT_FALSE(layers.empty());
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int checked = 0;
  for (const char* top : {"base", "platform", "settings", "web", "core", "server", "app"}) {
    for (const auto& e : fs::recursive_directory_iterator(SOURCE / top)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
      const fs::path rel = fs::relative(p, SOURCE);
      if (is_test_code(rel)) continue;
      const auto mine = layers.of(rel);
      ASSERT_TRUE(mine) << rel;
      ++checked;
      std::ifstream in(p);
      int n = 0;
      for (std::string line; std::getline(in, line);) {
        ++n;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const fs::path target = m[1].str();
        if (!fs::exists(SOURCE / target)) continue;  // beside the file, generated or a system header
        const auto theirs = layers.of(target);
        if (!theirs) continue;
        EXPECT_LE(*theirs, *mine) << rel.generic_string() << ":" << n << " (" << layers.name(*mine)
                                  << ") includes " << target.generic_string() << " (" << layers.name(*theirs) << ")";
      }
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
