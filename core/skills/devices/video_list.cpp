// The numbered video list: offering it five at a time, picks by number, ordinal or title, the
// next song, and stopping music or closing YouTube.
#include <algorithm>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/search_face.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/tables/tools.h"
#include "core/language/tables/words.h"
#include "core/agent/watchers_face.h"
#include "core/pc/pc.h"
#include "core/phones/phones.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/devices/devices.h"

namespace device_tools {

namespace {

constexpr size_t BATCH = 5;

// The stored list, with entries of the form [title, id]. Anything that is not an array reads as an
// empty list, so callers can take its size and index it without checking the type again.
json vids() {
  json v = agent::_last_yt.get("vids", json::array());
  return v.is_array() ? v : json::array();
}

// Zero-based index of the entry last started, or -1 for none. The -1 lets next_song add one and
// land on the first entry.
long playing() {
  json p = agent::_last_yt.get("playing", -1);
  return p.is_number() ? p.get<long>() : -1;
}

std::string title_of(const json& entry) {
  return entry.is_array() && !entry.empty() && entry[0].is_string() ? entry[0].get<std::string>() : "";
}
std::string id_of(const json& entry) {
  return entry.is_array() && entry.size() > 1 && entry[1].is_string() ? entry[1].get<std::string>() : "";
}

// The value of a run of decimal digits of any script.
long digits_value(const std::string& s) {
  long n = 0;
  for (char32_t c : text::to_u32(s)) {
    // Steps back to the zero of the digit's own script: U+0969 goes down to U+0966, which gives 3.
    // The remainder by ten covers blocks where several digit sets follow each other without a gap,
    // as the mathematical digits do.
    char32_t zero = c;
    while (zero > 0 && text::isdecimal(zero - 1)) --zero;
    n = n * 10 + static_cast<long>((c - zero) % 10);
    // Keeps a long run of digits from overflowing. The value is at most 1000000 before a step, so
    // it cannot end above 10000009.
    if (n > 1000000) break;
  }
  return n;
}

// Ordinal words in the order they are tried; stems match the start of a word.
const std::vector<std::pair<std::string, long>>& ORDINALS() {
  static const std::vector<std::pair<std::string, long>> t = {
      {"pehl", 0},  {"first", 0}, {"ek", 0},     {"dusr", 1},  {"second", 1},   {"do", 1},     {"teesr", 2},
      {"third", 2}, {"teen", 2},  {"chauth", 3}, {"fourth", 3}, {"paanch", 4}, {"fifth", 4}};
  return t;
}

// The first word of the choice that is an ordinal names the entry: in "teesra chala do" the
// play verb's "do" must not outrank "teesra".
std::optional<long> ordinal_index(const std::string& c) {
  for (const std::string& w : text::split(c)) {
    for (const auto& [word, idx] : ORDINALS()) {
      // Words of up to three letters must match whole, or "do" would also match "done". Longer
      // ones are stems, so "dusr" takes both "dusra" and "dusri".
      bool hit = word.size() < 4 ? w == word : text::startswith(w, word);
      if (hit) return idx;
    }
  }
  return std::nullopt;
}

}  // namespace

// Offers the next batch and moves "shown" past it. That field is both the count offered so far and
// the index of the next entry: with 12 songs it goes 0, 5, 10, 12. At the end of the list, or with
// no list, nothing is written.
std::string _yt_list_next() {
  json v = vids();
  long shown = static_cast<long>(agent::_last_yt.get_num("shown", 0));
  size_t i = shown < 0 ? 0 : static_cast<size_t>(shown);
  if (i >= v.size()) return "That was the last result. Please search for something else.";
  size_t end = std::min(v.size(), i + BATCH);
  agent::_last_yt.update(json{{"shown", end}, {"at", agent::now_seconds()}});
  std::vector<std::string> items;
  // Numbers run over the whole list, not the batch, so youtube_pick can use any of them directly,
  // even one from a batch not yet offered.
  for (size_t k = i; k < end; ++k) items.push_back(std::to_string(k + 1) + ") " + title_of(v[k]));
  std::string tail = end < v.size() ? " ...or say 'next' for more options." : "";
  return "Which one shall I play? " + text::join(items, "  ") + ". Say the number" + tail;
}

// Makes a new list and offers its first batch. When the target is the phone and the command does
// not name YouTube, a media app in front there takes the request instead, and the stored list is
// left alone.
std::string youtube_options(const std::string& query) {
  if (agent::_target_dev() == "phone") {
    static const re::Pattern yt(R"(\b(?:youtube|yt)\b)");
    if (!yt.search(agent::_current.get_str("text"))) {
      if (seams::MediaApp app = seams::search->front_media_app()) {
        const auto& [label, pkg] = *app;
        if (text::contains(pkg, "spotify"))
          return agent::TOOLS.call("phone_play_on", json{{"query", query}, {"app", "spotify"}});
        return agent::TOOLS.call("phone_search", json{{"query", query}, {"app", text::lower(label)}});
      }
    }
  }
  // A failed fetch throws here, before the update below, so the earlier list stays usable.
  std::vector<Video> found = _yt_results(query);
  json list = json::array();
  for (const auto& [title, id] : found) list.push_back(json::array({title, id}));
  // An empty result is stored too, replacing the old list. "playing" is not reset, so next_song
  // carries on from the old index in the new list. "where" fixes the device that later picks play
  // on.
  agent::_last_yt.update(json{{"query", query},
                              {"vids", list},
                              {"shown", 0},
                              {"at", agent::now_seconds()},
                              {"where", agent::_target_dev()}});
  if (found.empty()) return "Nothing found for '" + query + "'.";
  return _yt_list_next();
}

// Reads the choice in a fixed order: a word for more, a number, an ordinal, then part of a title.
// The first kind that matches decides, even if its index then turns out to be outside the list.
std::string youtube_pick(const std::string& choice) {
  std::string c = text::lower(text::strip(choice));
  static const std::vector<std::string> more = {"agla", "aage", "next", "aur", "more", "agle"};
  // The whole choice must be one of these words. This comes before the check for an empty list, so
  // "next" without a list gets the last-result reply.
  if (std::find(more.begin(), more.end(), c) != more.end()) return _yt_list_next();
  json v = vids();
  if (v.empty()) return "Please search for a video first, then say the number.";
  std::optional<long> idx;
  static const re::Pattern num(R"(\d+)");
  if (auto m = num.search(c)) {
    // Spoken numbers start at 1 and the list at 0. "0" becomes -1 and is refused by the range
    // check below.
    idx = digits_value(m->group(0)) - 1;
  } else if (auto o = ordinal_index(c)) {
    idx = *o;
  } else if (!c.empty()) {
    // The first title containing the choice wins. An empty choice is kept out of this loop because
    // it would be found in any title and play the first song.
    for (size_t k = 0; k < v.size(); ++k) {
      if (text::contains(text::lower(title_of(v[k])), c)) {
        idx = static_cast<long>(k);
        break;
      }
    }
  }
  if (!idx || *idx < 0 || *idx >= static_cast<long>(v.size()))
    return "I did not follow which one. Say a number (like '2') or the name.";
  return _yt_play_index(*idx);
}

std::string _yt_play_index(long idx) {
  json v = vids();
  if (idx < 0 || idx >= static_cast<long>(v.size())) return "There are not that many songs in the list, sir.";
  std::string title = title_of(v[idx]);
  // Stored before the start is attempted, so after a failed start next_song moves on to the
  // following entry instead of trying this one again.
  agent::_last_yt.set("playing", idx);
  std::string link = _yt_watch_url(id_of(v[idx]));
  // The device the list was made for decides, not the one the current command targets.
  if (agent::_last_yt.get_str("where") == "phone") {
    json target = seams::app_control->phone_target("");
    if (!app_control::_any_phone()) return "No phone is connected, sir.";
    if (phones::count_ok(phones::open_url(link, target)) == 0) return "I could not start it on the phone, sir.";
    // The watcher is an extra: if it cannot start, the failure is printed and the song still
    // counts as playing.
    try {
      (void)seams::watchers->ad_watch_start("phone", target);
      seams::watchers->ad_watch_say("watching (phone)");
    } catch (const std::exception& e) {
      print::tagged("phone pehra shuru nahi hua", print::describe(e), 200);
    }
    return "Playing on your phone: " + title;
  }
  if (!pc::open_in_browser(link, "youtube"))
    return "I could not start it on the PC, sir -- " + std::string(pc::NO_BROWSER) + ".";
  // Runs after the opening because it waits for the page and then looks for its tab or window.
  _yt_press_play();
  _yt_watch_on();
  return "Playing: " + title;
}

std::string next_song() {
  json v = vids();
  if (v.empty()) return "Nothing is playing right now, sir. What would you like?";
  long next = playing() + 1;
  if (next >= static_cast<long>(v.size())) return "That is the end of the list, sir. Please name another song.";
  return _yt_play_index(next);
}

// Stops the watcher first and keeps its answer for the end of the reply. An exception from the
// closing is printed and does not stop the reset of "playing", after which next_song starts again
// at the first entry.
std::string close_youtube() {
  std::string watcher = seams::watchers->ad_watch_stop();
  try {
    (void)pc::close_app("youtube");
  } catch (const std::exception& e) {
    print::tagged("youtube band", print::describe(e), 120);
  }
  agent::_last_yt.set("playing", -1);
  return "Closed YouTube. " + watcher;
}

std::string stop_music() {
  agent::_current.set("tool_ran", true);
  if (agent::_target_dev() == "phone") {
    std::string pkg;
    try {
      json target = seams::app_control->phone_target("");
      // A target that is a list is not asked for its front app. The package then stays empty,
      // which gives the same reply as a failed lookup.
      if (!target.is_array()) pkg = text::strip(phones::front_package(target.is_string() ? target.get<std::string>() : ""));
    } catch (const std::exception&) {
      pkg.clear();
    }
    std::string low = text::lower(pkg);
    bool media = text::contains(low, "youtube") || text::contains(low, "music") ||
                 std::any_of(agent::MEDIA_PKG_KEYS.begin(), agent::MEDIA_PKG_KEYS.end(),
                             [&](std::string_view k) { return text::contains(low, k); });
    // The test ran on the lowercase copy, while the label is looked up with the package name as
    // the phone gave it.
    if (!low.empty() && media) return agent::TOOLS.call("phone_close_app", json{{"app", seams::phone_apps->pkg_label(pkg)}});
    return "I do not see any music app open on your phone, sir.";
  }
  std::vector<std::string> titles;
  try {
    titles = pc::list_open_windows();
  } catch (const std::exception&) {
    // If the windows cannot be listed, the playing index alone decides.
    titles.clear();
  }
  bool yt_open = std::any_of(titles.begin(), titles.end(),
                             [](const std::string& t) { return text::contains(text::lower(t), "youtube"); });
  // Either sign is enough: an entry marked as playing, even one started on the phone, or a window
  // with YouTube in its title. Without both, the media stop key is pressed for whatever else may
  // be playing.
  if (playing() >= 0 || yt_open) return close_youtube();
  pc::Done r = pc::press("stop");
  if (r.done) return "Stopped the music, sir.";
  return r.said;
}

}  // namespace device_tools
