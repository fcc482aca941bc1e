/*
 * Runs the video list from search to closing: offering batches, picking, moving to the next song
 * and stopping, on the PC and on the phone. Most tests push a results page, let youtube_options
 * store it in agent::_last_yt, and then check both the reply and the stored fields. That stored
 * state carries over between the calls of a test, so the order of the lines within a test matters.
 * The phone tests set dev to "phone" and look at the tool calls or at the commands sent to the
 * phone.
 */
#include <gtest/gtest.h>

#include "core/agent/search_face.h"

#include "core/skills/devices/devices.h"
#include "core/skills/devices/testing/bench.h"

namespace device_tools {
namespace {

using testing::Bench;
using testing::Lines;
using testing::results_page;
using testing::songs;

// list_of pushes one page and makes the list from it, so each call replaces the stored list but
// leaves the playing index alone.
class VideoList : public Bench {
 protected:
  // A list of n songs made for the PC.
  std::string list_of(int n) {
    yt.push(fakes::Reply::text(200, results_page(songs(n))));
    return youtube_options("song");
  }
  std::string watch(int k) const {
    // Pads the number to nine digits after "id", which gives the eleven characters a video id must
    // have: 5 becomes id000000005.
    std::string id = std::to_string(k);
    return yt.base() + "/watch?v=id" + std::string(9 - id.size(), '0') + id;
  }
};

TEST_F(VideoList, BatchesOfFiveNumberedOverTheWholeList) {
  EXPECT_EQ(list_of(12),
            "Which one shall I play? 1) Song 1  2) Song 2  3) Song 3  4) Song 4  5) Song 5. Say the number ...or say "
            "'next' for more options.");
  EXPECT_EQ(agent::_last_yt.get("where"), "pc");
  EXPECT_EQ(youtube_pick("agla"),
            "Which one shall I play? 6) Song 6  7) Song 7  8) Song 8  9) Song 9  10) Song 10. Say the number ...or "
            "say 'next' for more options.");
  // Surrounding spaces and letter case do not matter. The last batch ends at the size of the list,
  // so the offer of "next" is gone.
  EXPECT_EQ(youtube_pick(" Next "), "Which one shall I play? 11) Song 11  12) Song 12. Say the number");
  EXPECT_EQ(youtube_pick("more"), "That was the last result. Please search for something else.");
  // Asking beyond the end leaves the count at 12.
  EXPECT_EQ(agent::_last_yt.get("shown"), 12);

  EXPECT_EQ(list_of(4), "Which one shall I play? 1) Song 1  2) Song 2  3) Song 3  4) Song 4. Say the number");
  // Two pages are needed because an empty result makes _yt_results fetch once more.
  yt.push(fakes::Reply::text(200, "none"));
  yt.push(fakes::Reply::text(200, "none"));
  EXPECT_EQ(youtube_options("zzz"), "Nothing found for 'zzz'.");
  EXPECT_TRUE(agent::_last_yt.get("vids").empty());

  // A page that cannot be fetched reaches the caller and leaves the list as it was.
  list_of(2);
  json before = agent::_last_yt.snapshot();
  // One reply is enough here: an error status throws at the first fetch, so the second try for an
  // empty result is not reached.
  yt.push(fakes::Reply::text(500, "down"));
  EXPECT_ANY_THROW(youtube_options("other"));
  EXPECT_EQ(agent::_last_yt.snapshot(), before);
}

TEST_F(VideoList, PicksByNumberOrdinalOrTitle) {
  // Without a list, "next" is answered by the batch function, while a number asks for a search
  // first.
  EXPECT_EQ(youtube_pick("next"), "That was the last result. Please search for something else.");
  EXPECT_EQ(youtube_pick("2"), "Please search for a video first, then say the number.");
  list_of(12);
  struct Case {
    const char* choice;
    std::string reply;
    long playing;
  };
  const std::string not_followed = "I did not follow which one. Say a number (like '2') or the name.";
  // The rows run in order on one list, and the last column is the stored index after the pick. The
  // three refused choices keep the 0 left by "song 1".
  for (const Case& c : std::vector<Case>{
           {"7", "Playing: Song 7", 6},            // before the second batch was offered
           {"number \u0969", "Playing: Song 3", 2},  // a Devanagari digit
           {"pehla wala", "Playing: Song 1", 0},
           {"teesra chala do", "Playing: Song 3", 2},  // the play verb's "do" is no ordinal here
           {"dusri", "Playing: Song 2", 1},
           {"song 1", "Playing: Song 1", 0},         // a number wins over the title
           {"0", not_followed, 0},
           {"13", not_followed, 0},
           {"nothing like it", not_followed, 0},
       }) {
    SCOPED_TRACE(c.choice);
    EXPECT_EQ(youtube_pick(c.choice), c.reply);
    EXPECT_EQ(agent::_last_yt.get("playing"), c.playing);
  }
  // The choice below has no digit and no ordinal word, so it gets as far as the title search,
  // which ignores letter case and finds the second entry.
  yt.push(fakes::Reply::text(200, results_page({{"Kesariya Full Song", "AAAAAAAAAAA"}, {"Tum Hi Ho", "BBBBBBBBBBB"}})));
  youtube_options("x");
  EXPECT_EQ(youtube_pick("tum hi"), "Playing: Tum Hi Ho");
}

TEST_F(VideoList, NextSongFollowsThePlayingIndex) {
  EXPECT_EQ(next_song(), "Nothing is playing right now, sir. What would you like?");
  list_of(12);
  // The index starts at -1, so the first step lands on entry 0.
  EXPECT_EQ(next_song(), "Playing: Song 1");
  EXPECT_EQ(youtube_pick("3"), "Playing: Song 3");
  // A new search keeps the index: the next song is entry 4 of the new list.
  list_of(5);
  EXPECT_EQ(next_song(), "Playing: Song 4");
  EXPECT_EQ(next_song(), "Playing: Song 5");
  // The index is 4 and the list has five entries, so the step to 5 is refused without opening
  // anything; the last address opened is still that of song 5.
  EXPECT_EQ(next_song(), "That is the end of the list, sir. Please name another song.");
  EXPECT_EQ(opened().back(), watch(5));
  // After closing YouTube the list starts over.
  EXPECT_EQ(close_youtube(), "Closed YouTube. Watcher stopped.");
  EXPECT_EQ(close_youtube(), "Closed YouTube. The watcher was already off.");
  // Closing resets the index but keeps the list, so no new search is needed.
  EXPECT_EQ(next_song(), "Playing: Song 1");
}

TEST_F(VideoList, AListMadeForThePhonePlaysThere) {
  dev = "phone";
  // The command names YouTube, so the app in front on the phone is not asked and the video list is
  // made.
  agent::_current.set("text", "youtube pe gaana sunao");
  list_of(3);
  EXPECT_EQ(agent::_last_yt.get("where"), "phone");
  EXPECT_EQ(youtube_pick("2"), "No phone is connected, sir.");
  EXPECT_EQ(agent::_last_yt.get("playing"), 1);  // set before the phone was reached

  phones_on({{"S1", "Samsung", "SM-A515F"}});
  dev = "pc";  // the list's device decides, not the current one
  EXPECT_EQ(youtube_pick("1"), "Playing on your phone: Song 1");
  Lines sent = sent_to("S1");
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      "shell am start -a android.intent.action.VIEW -d '" + yt.base() + "/watch?v=id000000001'"),
            sent.end());
  EXPECT_TRUE(text::startswith(app_control::testing::watch_status(), "watcher phone |"));
  // Nothing went to the PC browser, although the current device is the PC.
  EXPECT_TRUE(opened().empty());
}

TEST_F(VideoList, APhoneMediaAppTakesTheRequest) {
  dev = "phone";
  seams::Scoped<seams::SearchSkill> search_face(seams::search);
  // The package name selects the tool: Spotify gets phone_play_on, and another media app gets
  // phone_search with its label in lowercase.
  search_face->front_media_app = [] { return seams::MediaApp{{"Spotify", "com.spotify.music"}}; };
  agent::_current.set("text", "arijit ka gaana sunao");
  EXPECT_EQ(youtube_options("arijit"), "phone_play_on done");
  search_face->front_media_app = [] { return seams::MediaApp{{"JioSaavn", "com.jio.media.jiobeats"}}; };
  EXPECT_EQ(youtube_options("arijit"), "phone_search done");
  EXPECT_EQ(tool_calls, (Lines{R"(phone_play_on {"query":"arijit","app":"spotify"})",
                               R"(phone_search {"query":"arijit","app":"jiosaavn"})"}));
  // Both requests were handed over before any results page was fetched.
  EXPECT_EQ(yt.count(), 0u);
  // Naming YouTube gets the video list.
  agent::_current.set("text", "youtube pe arijit ka gaana");
  list_of(2);
  EXPECT_EQ(agent::_last_yt.get("vids").size(), 2u);
}

TEST_F(VideoList, StopMusicOnThePc) {
  // With no entry playing and no YouTube window, the stop key is the remaining way, seen below as
  // one press and release.
  EXPECT_EQ(stop_music(), "Stopped the music, sir.");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(desk->keys(), (Lines{"down stop", "up stop"}));
  // A YouTube window in any letter case means YouTube is closed.
  win("Lofi - YOUTUBE");
  EXPECT_EQ(stop_music(), "Closed YouTube. The watcher was already off.");
}

TEST_F(VideoList, StopMusicAfterAPhoneListClosesThePcYoutube) {
  // No window is opened here, so the stored index alone must lead to the closing.
  agent::_last_yt.set("playing", 0);
  EXPECT_EQ(stop_music(), "Closed YouTube. The watcher was already off.");
  EXPECT_EQ(agent::_last_yt.get("playing"), -1);
}

TEST_F(VideoList, StopMusicOnThePhoneClosesTheMediaApp) {
  dev = "phone";
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  // The last package contains neither "youtube" nor "music", so it is recognised through
  // MEDIA_PKG_KEYS.
  for (const char* pkg : {"com.google.android.youtube", "com.google.android.apps.youtube.music", "com.gaana"}) {
    front_fn = [pkg](const std::string&) { return std::string(pkg) + "/.Main"; };
    EXPECT_EQ(stop_music(), "phone_close_app done") << pkg;
  }
  front_fn = [](const std::string&) { return std::string("com.android.settings/.Settings"); };
  EXPECT_EQ(stop_music(), "I do not see any music app open on your phone, sir.");
  // The settings app added no call to the three from the loop.
  EXPECT_EQ(tool_calls.size(), 3u);
}

}  // namespace
}  // namespace device_tools
