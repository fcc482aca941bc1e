// A song in a phone music app: the request's parse, the play flow, the song row and the pause
// control that says it plays.
#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/printf.h>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/phone_apps_face.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/text_types.h"
#include "core/agent/search_face.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/phones/phones.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/calling/screen_items.h"
#include "core/skills/phone_apps/phone_apps.h"
#include "core/skills/search/search.h"

namespace phone_apps {

const std::vector<MusicApp> MUSIC_APPS = {{"youtube music", "youtube music"}, {"yt music", "youtube music"},
                                          {"spotify", "spotify"},             {"jiosaavn", "jiosaavn"},
                                          {"saavn", "jiosaavn"},              {"gaana app", "gaana"},
                                          {"wynk", "wynk"}};

void _wait(double seconds) {
  if (!agent::SEND_WAIT.load()) return;
  if (SLEEP_FN) return SLEEP_FN(seconds);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::optional<std::pair<std::string, std::string>> _parse_play_on_app(const std::optional<std::string>& low) {
  static const std::vector<std::pair<const MusicApp*, re::Pattern>> apps = [] {
    std::vector<std::pair<const MusicApp*, re::Pattern>> out;
    for (const MusicApp& m : MUSIC_APPS)
      out.emplace_back(&m, re::Pattern(R"(\b(?:(?:on|in)\s+)?)" + re::escape(m.spoken) +
                                       R"(\b(?:\s+(?:app|pe|par|pr|per|mein|me|main|on|in)\b)*)"));
    return out;
  }();
  static const re::Pattern play(
      R"(\b(?:play|laga|lagao|laga\s*do|lga|lgao|chala|chalao|chala\s*do|baja|bajao|baja\s*do|suna|sunao|suna\s*do|put\s*on)\b)",
      re::I);
  static const re::Pattern open_words(R"(\b(?:open|kholo|khol|kholke)\b)");
  std::string t = text::strip(low.value_or(""));
  for (const auto& [m, pat] : apps) {
    auto hit = pat.search(t);
    if (!hit) continue;
    if (!play.search(t)) return std::nullopt;
    std::string rest = t.substr(0, static_cast<size_t>(hit->start())) + " " + t.substr(static_cast<size_t>(hit->end()));
    std::string q = agent::_song_query(open_words.sub(" ", rest));
    if (text::len(q) < 2) return std::nullopt;
    return std::make_pair(m->app, q);
  }
  return std::nullopt;
}

namespace {

std::string rid_tail(const std::string& rid) {
  size_t slash = rid.rfind('/');
  return slash == std::string::npos ? rid : rid.substr(slash + 1);
}

// Spoken as the user hears app names: spotify as Spotify, youtube music as Youtube Music.
std::string spoken_app(const std::string& app) { return text::title(app); }

Items screen_items() { return ITEMS_FN ? ITEMS_FN() : app_control::_phone_items(); }

void tap(int x, int y, const json& target) {
  if (TAP_FN) return TAP_FN(x, y, target);
  (void)phones::tap(x, y, target);
}

phones::PhoneResults open_url(const std::string& url, const json& target) {
  return OPEN_URL_FN ? OPEN_URL_FN(url, target) : phones::open_url(url, target);
}

bool opened(const phones::PhoneResults& r) { return phones::count_ok(r) > 0; }

json ids_of(const phones::PhoneResults& r) {
  json ids = json::array();
  for (const auto& [id, ok] : r) ids.push_back(id);
  return ids;
}

}  // namespace

std::optional<screen::Item> _first_result_row(const Items& items, const std::string& query, int below_y) {
  static const re::Pattern word("[a-z0-9]+");
  static const std::vector<std::string> control_starts = {"add ", "more options", "latest releases", "more results",
                                                          "connect to a device"};
  Words qwords;
  for (const std::string& w : word.findall(text::lower(query)))
    if (w.size() >= 3) qwords.push_back(w);
  auto ok = [&](const screen::Item& it) {
    std::string t = text::strip(it.text);
    if (t.empty() || text::len(t) > 90 || it.y <= below_y) return false;
    if (calling::_is_search_box(it)) return false;
    if (text::contains(text::lower(it.kind), "edittext")) return false;
    std::string low = text::lower(t);
    if (agent::RESULT_SKIP.contains(low)) return false;
    return !text::startswith(low, control_starts);
  };
  std::optional<screen::Item> title;
  for (const screen::Item& it : items)
    if (ok(it) && rid_tail(it.rid) == "title" && (!title || it.y < title->y)) title = it;
  if (title) return title;
  std::vector<screen::Item> rows;
  for (const screen::Item& it : items)
    if (ok(it) && it.tappable) rows.push_back(it);
  std::stable_sort(rows.begin(), rows.end(), [](const screen::Item& a, const screen::Item& b) { return a.y < b.y; });
  for (const screen::Item& it : rows) {
    std::string low = text::lower(it.text);
    for (const std::string& w : qwords)
      if (text::contains(low, w)) return it;
  }
  if (!rows.empty()) return rows.front();
  return std::nullopt;
}

std::string phone_play_on(const std::string& query_in, const std::string& app_in) {
  std::string app = text::lower(text::strip(app_in.empty() ? std::string("spotify") : app_in));
  if (app.empty()) app = "spotify";
  std::string query = text::strip(query_in);
  if (query.empty()) return "What should I play, sir?";
  json target = seams::app_control->phone_target("");
  if (target.is_array()) return "Please choose ONE phone for this, sir.";
  std::string pkg = seams::phone_apps->phone_app_pkg(app);
  if (pkg.empty()) return seams::phone_apps->phone_app_missing(app, "open");
  if (app == "spotify") {
    std::string q = agent::url_quote(query);
    phones::PhoneResults r = open_url("spotify:search:" + q, target);
    if (!opened(r)) r = open_url(SPOTIFY_WEB + q, target);
    if (!opened(r)) {
      std::string why = r.empty() ? "" : phones::last_error(ids_of(r));
      return "I could not open Spotify on your phone, sir" + (why.empty() ? "" : " -- " + why) + ".";
    }
  } else {
    seams::AppSearch s = seams::search->phone_search_ui(query, app, target);
    if (s.how != seams::SearchDone::typed) return s.said;
  }
  agent::_last_app.update(json{{"name", app}, {"pkg", pkg}, {"where", "phone"}, {"at", agent::now_seconds()}});
  _wait(2.5);
  std::optional<screen::Item> row;
  int chip_y = 0;
  bool chip_done = false;
  for (int read = 0; read < 4; ++read) {
    Items items = screen_items();
    if (items.empty()) {
      _wait(1.0);
      continue;
    }
    if (!chip_done) {
      chip_done = true;
      auto chip = std::find_if(items.begin(), items.end(),
                               [](const screen::Item& it) { return text::lower(text::strip(it.text)) == "songs"; });
      if (chip != items.end()) {
        chip_y = chip->y;
        tap(chip->x, chip->y, target);
        _wait(1.3);
        continue;
      }
    }
    row = _first_result_row(items, query, chip_y);
    if (row) break;
    _wait(1.0);
  }
  if (!row)
    return fmt::sprintf(
        "I opened the %s results for '%s' on your phone, sir, but I could not pick a song -- tap the one you want.",
        spoken_app(app), text::cut(query, 40));
  tap(row->x, row->y, target);
  _wait(1.8);
  Items after = screen_items();
  std::string title = text::strip(row->text);
  if (search::_is_playing(after)) return fmt::sprintf("Playing on %s on your phone: %s", spoken_app(app), text::cut(title, 70));
  return fmt::sprintf("I tapped '%s' in %s on your phone, sir, but I could not confirm that it is playing.",
                      text::cut(title, 50), spoken_app(app));
}

}  // namespace phone_apps
