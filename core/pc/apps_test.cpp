#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "core/pc/pc.h"
#include "core/pc/testing/fake_pc.h"

namespace pc {
namespace {

using testing::PcTest;
using Names = std::vector<std::string>;

TEST(PcNames, Skeletons) {
  const std::pair<const char*, const char*> cases[] = {
      {"WhatsApp", "wtsp"}, {"whats app", "wtsp"}, {"bhatsapp", "wtsp"}, {"Photoshop", "ftsp"},
      {"Excel", "xcl"},     {"excell", "xcl"},     {"Brave", "wrw"},     {"Spotify", "sptfy"},
      {"", ""},             {"12345", ""},         {"नमस्ते", ""},        {"aeiou", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(_skel(in), out) << in;
}

TEST(PcNames, SameShape) {
  EXPECT_FALSE(_same_shape("", "wtsp"));
  EXPECT_TRUE(_same_shape("wtsp", "wtspdsktp"));
  EXPECT_FALSE(_same_shape("wt", "wtsp"));
  EXPECT_TRUE(_same_shape("ntpd", "ntpd"));
}

TEST(PcNames, MatchOrder) {
  EXPECT_EQ(_match("chrome", {"google chrome", "chrome dev"}), "chrome dev");
  EXPECT_EQ(_match("chrome", {"google chrome"}), "google chrome");
  EXPECT_EQ(_match("word", {"wordpad x", "microsoft word"}), "wordpad x");
  EXPECT_EQ(_match("word", {"microsoft word"}), "microsoft word");
  EXPECT_EQ(_match("wor", {"microsoft word"}), std::nullopt);
  EXPECT_EQ(_match("point", {"powerpoint"}), "powerpoint");
  EXPECT_EQ(_match("paint", {"paint shop", "paint"}), "paint");
  EXPECT_EQ(_match("spotifi", {"spotify", "notepad"}), "spotify");
  EXPECT_EQ(_match("zzq", {"notepad"}), std::nullopt);
  // ASCII names are split by hand: the same pieces as the separator pattern gives.
  const std::tuple<const char*, const char*, bool> words[] = {
      {"visual-studio.code", "studio", true}, {"-x", "y", false},        {"-x", "x", true},
      {"google\tchrome", "chrome", true},      {"a..__b", "b", true},     {"x y", "x y", false},
      {"abc", "", true},                       {"", "", true},            {"", "a", false},
      {"crème brûlée", "brû", true},           {"crème brûlée", "rû", false},
  };
  for (const auto& [name, key, want] : words) EXPECT_EQ(_word_starts_with(name, key), want) << name << " / " << key;
}

TEST(PcNames, NearAppsRanking) {
  EXPECT_EQ(near_apps("spotifi", 3, Names{"spotify", "notepad"}), Names{"spotify"});
  EXPECT_TRUE(near_apps("sp", 3, Names{"spotify"}).empty());
  EXPECT_TRUE(near_apps("aeiou", 3, Names{"aeiou"}).empty());  // an empty skeleton gets no suggestion
  EXPECT_EQ(near_apps("paint", 1, Names{"mspaint", "paint"}), Names{"paint"});
  EXPECT_EQ(near_apps("bhatsapp", 3, Names{"WhatsApp", "whatsapp"}), Names{"whatsapp"});
}

TEST_F(PcTest, LooksLikeApp) {
  EXPECT_FALSE(looks_like_app("ca"));
  EXPECT_FALSE(looks_like_app(""));
  EXPECT_TRUE(looks_like_app("cal"));  // the built-in names begin with it
  EXPECT_TRUE(looks_like_app("Spotify ", Names{"spotify"}));
  EXPECT_FALSE(looks_like_app("notepad", Names{"spotify"}));
}

TEST_F(PcTest, TheTwoAppListsComeFromApplicationEntries) {
  entry("word.desktop", "Word", "Office;WordProcessor;");
  entry("sub/Setup.DESKTOP", "Setup Tool");
  entry("report.2024.desktop", "Report");
  entry("hidden.desktop", "Hidden", "", false, "NoDisplay=true\n");
  entry("Word.desktop", "word", "", true);  // the user's copy of a name already seen
  {
    std::ofstream(home->path() / "sys" / "applications" / "tool.exe") << "x";
  }
  NameMap start = _startapps(true);
  NameMap index = app_index(true);
  auto keys = [](const NameMap& m) {
    Names k;
    for (auto& kv : m) k.push_back(kv.first);
    return k;
  };
  // A folder's own entries (in the file system's order) come before its subfolders'; the
  // system folder's entry wins over the user's of the same name.
  Names sk = keys(start), ik = keys(index);
  ASSERT_EQ(sk.size(), 3u);
  ASSERT_EQ(ik.size(), 3u);
  EXPECT_EQ(sk.back(), "setup tool");
  EXPECT_EQ(ik.back(), "setup");
  EXPECT_EQ(std::set<std::string>(sk.begin(), sk.end() - 1), (std::set<std::string>{"report", "word"}));
  EXPECT_EQ(std::set<std::string>(ik.begin(), ik.end() - 1), (std::set<std::string>{"report.2024", "word"}));
  for (auto& kv : start)
    if (kv.first == "word") {
      EXPECT_EQ(kv.second, "word.desktop");
    }
  for (auto& kv : index)
    if (kv.first == "word") {
      EXPECT_EQ(kv.second, (home->path() / "sys" / "applications" / "word.desktop").string());
    }
  EXPECT_EQ(list_apps(), (Names{"Report", "Report.2024", "Setup", "Setup Tool", "Word"}));
  EXPECT_EQ(list_apps("WORD"), (Names{"Word"}));
  EXPECT_TRUE(list_apps("", 0).empty());
}

TEST_F(PcTest, AnAppNameFollowsTheListsWhenTheyAreReadAgain) {
  entry("zorbix.desktop", "Zorbix Studio", "Office;");
  _startapps(true);
  app_index(true);
  EXPECT_TRUE(looks_like_app("zorbix"));
  EXPECT_FALSE(looks_like_app("quillpad"));
  entry("quillpad.desktop", "Quillpad", "Office;");
  EXPECT_FALSE(looks_like_app("quillpad"));  // the lists were not read again
  app_index(true);
  EXPECT_TRUE(looks_like_app("quillpad"));
}

TEST_F(PcTest, OpenAppThroughTheBuiltInsAndTheLists) {
  entry("org.example.Editor.desktop", "Text Editor", "Utility;TextEditor;");
  entry("spotify.desktop", "Spotify", "Audio;");
  entry("tools/paint.desktop", "Paint", "Graphics;");
  _startapps(true);
  app_index(true);
  EXPECT_EQ(open_app("Notepad."), (AppOpened{true, true, "Notepad", "Opened Notepad."}));
  EXPECT_EQ(open_app("spotifi"), (AppOpened{true, true, "Spotify", "Opened Spotify."}));
  EXPECT_EQ(open_app("zzq"), (AppOpened{false, false, "", "No app named 'zzq' was found -- nothing was opened."}));
  EXPECT_EQ(open_app("~/notes/report.pdf"), (AppOpened{true, true, "~/notes/report.pdf", "Opened ~/notes/report.pdf."}));
  EXPECT_EQ(open_app("a\"b&c.txt").said, "Opened a\"b&c.txt.");
  EXPECT_EQ(progs->calls(), (Names{"app org.example.Editor.desktop", "app spotify.desktop",
                                   "open ~/notes/report.pdf", "open a\"b&c.txt"}));
  progs->fail_open = true;
  // There, but it would not start.
  EXPECT_EQ(open_app("report.pdf"),
            (AppOpened{false, true, "", "Could not open report.pdf: no handler for report.pdf"}));
  // No calculator on this desktop: the built-in falls through and nothing is opened.
  EXPECT_EQ(open_app("calculator").said, "No app named 'calculator' was found -- nothing was opened.");
  EXPECT_EQ(open_app("").said, "No app named '' was found -- nothing was opened.");
}

TEST_F(PcTest, ScanSummarisesThePc) {
  entry("spotify.desktop", "Spotify");
  entry("steam.desktop", "Steam");
  _startapps(true);
  app_index(true);
  progs->procs = {{1, 0, "bash"}, {2, 0, "bash"}, {3, 1000, "spotify"}};
  progs->drive_list = {"/dev/sda1", "/dev/sdb1"};
  EXPECT_EQ(scan(), "2 apps installed, 2 processes running, drives: /dev/sda1, /dev/sdb1. Some names: Spotify, Steam");
  EXPECT_EQ(scan("st"), "Apps matching 'st': Steam");
  EXPECT_EQ(scan("zz"), "No app named 'zz' was found.");
  progs->fail_processes = true;
  EXPECT_EQ(scan(), "2 apps installed, 0 processes running, drives: ?. Some names: Spotify, Steam");
}

}  // namespace
}  // namespace pc
