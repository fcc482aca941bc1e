// Playing a song in a phone music app: the request's parse, the song row, the playing test and
// the flow on a scripted screen.
#include <deque>

#include "core/agent/search_face.h"
#include "core/skills/phone_apps/testing/env.h"
#include "core/skills/search/search.h"

namespace phone_apps {
namespace {

using testing::Env;
using screen::Item;

Item row(std::string text, int y, bool tappable = true, std::string rid = "", std::string kind = "TextView") {
  return Item{std::move(text), 300, y, tappable, std::move(kind), "uiautomator", std::move(rid)};
}

TEST(PlayParse, MusicAppAndSongQuery) {
  using P = std::optional<std::pair<std::string, std::string>>;
  struct Case {
    const char* low;
    P got;
  } cases[] = {{"spotify pe lofi beats laga", P{{"spotify", "lofi beats"}}},
               {"play lofi beats on spotify app", P{{"spotify", "lofi beats"}}},
               {"open spotify and play lofi", P{{"spotify", "lofi"}}},
               {"yt music pe rain sounds chalao", P{{"youtube music", "rain sounds"}}},
               {"play rain sounds in youtube music", P{{"youtube music", "rain sounds"}}},
               {"gaana app pe lofi bajao", P{{"gaana", "lofi"}}},
               {"gaana sunao", std::nullopt},
               {"spotify kholo", std::nullopt},
               {"play on spotify", std::nullopt},
               {"jiosaavn mein play x", std::nullopt},
               {"playlist on spotify", std::nullopt},
               {"play lofi on spotifyy", std::nullopt},
               {"Spotify pe lofi laga", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(_parse_play_on_app(std::string(c.low)), c.got) << c.low;
  auto two = _parse_play_on_app("play x on spotify or wynk");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->first, "spotify");
  EXPECT_NE(two->second.find("wynk"), std::string::npos);
}

TEST(PlayRows, TheSongRowIsChosenOverControls) {
  Items items = {row("Songs", 200), row("Search songs", 260), row("Add to playlist", 300),
                 row("your library", 320), row("Query", 340, true, "", "EditText"), row("Lovely - Billie", 500),
                 row("Top hit", 400)};
  EXPECT_EQ(_first_result_row(items, "love")->text, "Lovely - Billie");
  EXPECT_EQ(_first_result_row(items, "zz")->text, "Top hit");  // no usable query word: the top row
  // A title row wins even over a higher tappable row, and need not be tappable.
  items.push_back(row("Kesariya", 700, false, "com.spotify.music:id/title"));
  items.push_back(row("Kesariya (Live)", 650, false, "com.spotify.music:id/title"));
  EXPECT_EQ(_first_result_row(items, "love")->text, "Kesariya (Live)");
  // Rows must lie below the chip.
  EXPECT_FALSE(_first_result_row({row("Only row", 150)}, "x", 200));
  EXPECT_TRUE(_first_result_row({row(std::string(90, 'a'), 300)}, ""));
  EXPECT_FALSE(_first_result_row({row(std::string(91, 'a'), 300)}, ""));
}

TEST(PlayRows, PauseControlMeansPlaying) {
  EXPECT_TRUE(search::_is_playing({row("  Pause ", 900)}));
  EXPECT_TRUE(search::_is_playing({row("Paused", 900, true, "com.x:id/play_pause_button")}));
  EXPECT_FALSE(search::_is_playing({row("Play", 900, true, "com.x:id/play_pause_button")}));
  EXPECT_FALSE(search::_is_playing({row("Paused", 900)}));
  EXPECT_FALSE(search::_is_playing({}));
}

class Play : public Env {
 protected:
  void SetUp() override {
    Env::SetUp();
    SLEEP_FN = [this](double s) { waits.push_back(s); };
    ITEMS_FN = [this] {
      if (screens.empty()) return Items{};
      Items s = screens.front();
      screens.pop_front();
      return s;
    };
    TAP_FN = [this](int x, int y, const json&) { taps.emplace_back(x, y); };
    OPEN_URL_FN = [this](const std::string& url, const json&) {
      urls.push_back(url);
      bool ok = (url.rfind("spotify:", 0) == 0) ? app_link_opens : web_opens;
      return std::vector<std::pair<std::string, bool>>{{"A", ok}};
    };
    search_face->phone_search_ui = [this](const std::string& q, const std::string& a, const json&) {
      searched.push_back(a + ":" + q);
      return search_says;
    };
  }
  void TearDown() override {
    ITEMS_FN = nullptr;
    TAP_FN = nullptr;
    OPEN_URL_FN = nullptr;
    Env::TearDown();
  }
  seams::Scoped<seams::SearchSkill> search_face{seams::search};
  std::deque<Items> screens;
  std::vector<std::pair<int, int>> taps;
  std::vector<double> waits;
  std::vector<std::string> searched;
  std::vector<std::string> urls;
  bool app_link_opens = true;
  bool web_opens = true;
  seams::AppSearch search_says{seams::SearchDone::typed, "Searched 'x' in y on your phone."};
};

TEST_F(Play, RefusalsBeforeAnyPhoneWork) {
  EXPECT_EQ(phone_play_on("  ", "wynk"), "What should I play, sir?");
  target = json::array({"A", "B"});
  EXPECT_EQ(phone_play_on("lofi", "spotify"), "Please choose ONE phone for this, sir.");
  target = "A";
  packages = {"com.whatsapp"};
  EXPECT_EQ(phone_play_on("lofi", " Spotify "), "'spotify' is not installed on your phone, sir.");
  EXPECT_TRUE(taps.empty());
  EXPECT_TRUE(searched.empty());
}

TEST_F(Play, ChipThenRowBelowItThenPauseSeen) {
  target = "A";
  packages = {"com.gaana"};
  screens = {{},
             {row("Top result", 250), row("Songs", 300)},
             {row("Top result", 250), row("Songs", 300), row("Lofi Nights", 600)},
             {row("Pause", 1800)}};
  EXPECT_EQ(phone_play_on("lofi", "gaana"), "Playing on Gaana on your phone: Lofi Nights");
  EXPECT_EQ(searched, (std::vector<std::string>{"gaana:lofi"}));
  EXPECT_EQ(taps, (std::vector<std::pair<int, int>>{{300, 300}, {300, 600}}));
  EXPECT_EQ(waits, (std::vector<double>{2.5, 1.0, 1.3, 1.8}));
  EXPECT_EQ(agent::_last_app.get_str("pkg"), "com.gaana");
  EXPECT_EQ(agent::_last_app.get_str("where"), "phone");
}

TEST_F(Play, NoRowAfterFourReadsAndAnOfferPassedOn) {
  target = "A";
  packages = {"com.bsbportal.music"};
  screens = {{row("Songs", 300)}, {row("Songs", 300)}, {row("Songs", 300)}, {row("Songs", 300)}};
  EXPECT_EQ(phone_play_on("a very long query that goes past forty chars", "wynk"),
            "I opened the Wynk results for 'a very long query that goes past forty c' on your phone, sir, but I "
            "could not pick a song -- tap the one you want.");
  EXPECT_EQ(taps.size(), 1u);  // the chip, once
  search_says = {seams::SearchDone::offered, "Results in Wynk for 'x': 1) A   -- say the number."};
  EXPECT_EQ(phone_play_on("x", "wynk"), search_says.said);
}

TEST_F(Play, SpotifyOpensItsSearchLinkThenTheWebPlayer) {
  target = "A";
  packages = {"com.spotify.music"};
  app_link_opens = false;
  screens = {{row("Kesariya", 600)}, {row("Pause", 1800)}};
  EXPECT_EQ(phone_play_on("kesariya arijit", ""), "Playing on Spotify on your phone: Kesariya");
  EXPECT_EQ(urls, (std::vector<std::string>{"spotify:search:kesariya%20arijit",
                                            std::string(SPOTIFY_WEB) + "kesariya%20arijit"}));
  EXPECT_TRUE(searched.empty());
  web_opens = false;
  EXPECT_EQ(phone_play_on("kesariya", "spotify"), "I could not open Spotify on your phone, sir.");
}

TEST_F(Play, NotConfirmedWhenNoPauseShows) {
  target = "A";
  packages = {"com.bsbportal.music"};
  screens = {{row("Lofi Nights", 600)}, {row("Play", 1800)}};
  EXPECT_EQ(phone_play_on("lofi", "wynk"),
            "I tapped 'Lofi Nights' in Wynk on your phone, sir, but I could not confirm that it is playing.");
}

}  // namespace
}  // namespace phone_apps
