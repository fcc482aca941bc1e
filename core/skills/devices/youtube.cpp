// YouTube's results page read without a browser, the two search tools, and making a watch page
// play in the PC browser.
#include <chrono>
#include <thread>
#include <unordered_set>

#include "base/http.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/tables/vocab.h"
#include "core/agent/watchers_face.h"
#include "core/pc/keys.h"
#include "core/pc/pc.h"
#include "core/skills/devices/devices.h"
#include "core/skills/web/web.h"
#include "platform/desktop.h"
#include "settings/config.h"

namespace device_tools {


// Answers "none" while the page has no video element, "playing" when it already runs, and
// "started" after asking it to play. "started" is no proof of playback, so _yt_ensure_play_cdp
// asks again.
const char* const ENSURE_PLAY_JS =
    "(() => { const v = document.querySelector('video'); if (!v) return 'none'; "
    "if (!v.paused) return 'playing'; v.play(); return 'started'; })()";

void _sleep(double seconds) {
  // A set hook replaces the real wait, so the pauses in this module can be skipped or recorded.
  if (SLEEP_FN) {
    SLEEP_FN(seconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {

std::string no_youtube() { return "I could not open YouTube, sir -- " + std::string(pc::NO_BROWSER) + "."; }

// UTF-8 with every byte that does not belong to a well-formed sequence left out.
std::string drop_invalid_utf8(std::string_view b) {
  std::string out;
  out.reserve(b.size());
  size_t i = 0;
  while (i < b.size()) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    size_t n = 0;
    // The lead byte gives the length of the sequence. Continuation bytes, 0xC0, 0xC1 and anything
    // above 0xF4 cannot start one; they leave n at 0 and are dropped.
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    bool ok = n > 0 && i + n <= b.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(b[i + k]) & 0xC0) == 0x80;
    if (ok && n >= 3) {
      unsigned char d = static_cast<unsigned char>(b[i + 1]);
      if (c == 0xE0 && d < 0xA0) ok = false;   // overlong
      if (c == 0xED && d > 0x9F) ok = false;   // surrogate
      if (c == 0xF0 && d < 0x90) ok = false;   // overlong
      if (c == 0xF4 && d > 0x8F) ok = false;   // beyond U+10FFFF
    }
    if (ok) {
      out.append(b.substr(i, n));
      i += n;
    } else {
      // Drops one byte, not the length the lead byte announced, so good text after a broken lead
      // survives: E2 41 loses E2 and keeps "A".
      ++i;
    }
  }
  return out;
}

// The page's text; a transport failure or an error status throws.
std::string fetch(const std::string& url, double timeout) {
  http::Response r = http::get(url, {{"User-Agent", web::UA}, {"Accept-Language", "en-US,en"}},
                               std::chrono::milliseconds(static_cast<long>(timeout * 1000)));
  http::require_answer(r);
  if (r.status < 200 || r.status >= 300) throw std::runtime_error("HTTP Error " + std::to_string(r.status));
  return drop_invalid_utf8(r.body);
}

const re::Pattern& INITIAL_RE() {
  // The lazy match runs to the first closing brace followed by ";</script>", so braces inside the
  // data do not end it early.
  static const re::Pattern p(R"(ytInitialData\s*=\s*({.*?});</script>)");
  return p;
}
const re::Pattern& ID_RE() {
  static const re::Pattern p(R"re("videoId":"([A-Za-z0-9_-]{11})")re");
  return p;
}

// Renderers in page order; stops at the first value of a shape it cannot read, keeping what it found.
void walk(const json& root, std::vector<Video>& out) {
  // An explicit stack keeps deeply nested data from using up the call stack. It holds pointers
  // into root, which must stay unchanged during the walk.
  std::vector<const json*> stack{&root};
  while (!stack.empty()) {
    const json* v = stack.back();
    stack.pop_back();
    if (v->is_object()) {
      auto vr = v->find("videoRenderer");
      if (vr != v->end() && agent::truthy(*vr)) {
        auto id = vr->is_object() ? vr->find("videoId") : vr->end();
        if (!vr->is_object()) throw std::runtime_error("renderer is not an object");
        if (id != vr->end() && agent::truthy(*id)) {
          std::string title;
          auto t = vr->find("title");
          if (t != vr->end()) {
            if (!t->is_object()) throw std::runtime_error("title is not an object");
            auto runs = t->find("runs");
            if (runs != t->end()) {
              if (!runs->is_array()) throw std::runtime_error("runs is not a list");
              for (const json& run : *runs) {
                if (!run.is_object()) throw std::runtime_error("run is not an object");
                auto tx = run.find("text");
                if (tx == run.end()) continue;
                if (!tx->is_string()) throw std::runtime_error("run text is not a text");
                // A title may come in several runs, which are joined as they stand: "Tum " and "Hi
                // Ho" give "Tum Hi Ho".
                title += tx->get<std::string>();
              }
            }
          }
          // A renderer without a title is left out, since the list is offered and searched by
          // title.
          if (!title.empty()) {
            if (!id->is_string()) throw std::runtime_error("videoId is not a text");
            out.emplace_back(title, id->get<std::string>());
          }
        }
      }
      // Children go on the stack last-first so they come off in member order.
      std::vector<const json*> kids;
      // The members of a renderer are walked as well, so one nested inside another is still found.
      for (auto it = v->begin(); it != v->end(); ++it) kids.push_back(&it.value());
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    } else if (v->is_array()) {
      for (auto it = v->rbegin(); it != v->rend(); ++it) stack.push_back(&*it);
    }
  }
}

std::string json_string_body(const std::string& raw) {
  auto v = json_io::parse("\"" + raw + "\"", 4);
  if (v && v->is_string()) return v->get<std::string>();
  return raw;
}

}  // namespace


// Trailing slashes are removed because the callers add paths that begin with one.
std::string yt_base() {
  std::string b = config::get_str("youtube_base_url", "https://www.youtube.com");
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}

std::string _yt_results_url(const std::string& query) {
  return yt_base() + "/results?search_query=" + agent::url_quote(query);
}

std::string _yt_watch_url(const std::string& video_id) { return yt_base() + "/watch?v=" + video_id; }

// Reads the embedded page data first and searches the raw text only if that gave nothing. Either
// way, entries keep page order, a repeated id keeps its first title, and at most limit entries are
// returned.
std::vector<Video> _yt_entries(const std::string& page, size_t limit) {
  std::vector<Video> found;
  if (auto m = INITIAL_RE().search(page)) {
    try {
      // found is filled in place, so entries read before an exception are kept.
      if (auto data = json_io::parse(m->group(1), 4096)) walk(*data, found);
    } catch (const std::exception&) {
      // an unexpected shape ends the walk; what it found stays
    }
  }
  if (found.empty()) {
    static const re::Pattern label(R"re("label":"([^"]{8,140})")re");
    static const re::Pattern txt(R"re("text":"([^"]{8,140})")re");
    static const re::Pattern by(R"(\s+by\s+)");
    for (const re::Match& m : ID_RE().finditer(page)) {
      size_t from = static_cast<size_t>(m.end());
      // A UTF-8 character takes at most four bytes, so this many bytes are enough for 2500
      // characters, and the rest of the page is not copied for each id.
      std::string window = text::cut(std::string_view(page).substr(from, 2500 * 4), 2500);
      auto t = label.search(window);
      // The first label after the id is preferred; a text value is the second choice. An id with
      // neither in its window is skipped.
      if (!t) t = txt.search(window);
      if (!t) continue;
      std::string title = json_string_body(t->group(1));
      // Keeps what stands before the first "by": "Tum Hi Ho by Some Channel" becomes "Tum Hi Ho".
      // Results shorter than six characters are dropped.
      title = text::strip(by.split(title, 1).front());
      if (text::len(title) >= 6) found.emplace_back(title, m.group(1));
    }
  }
  std::vector<Video> out;
  std::unordered_set<std::string> seen;
  for (auto& v : found) {
    if (out.size() >= limit) break;
    // insert reports whether the id is new, so duplicates do not count towards the limit.
    if (seen.insert(v.second).second) out.push_back(std::move(v));
  }
  return out;
}

std::vector<Video> _yt_scrape(const std::string& query, size_t limit) {
  return _yt_entries(fetch(_yt_results_url(query), 12), limit);
}

// Tries once more after a short pause when the page held no videos; the added space makes the
// second address differ from the first. A failed fetch is not retried but thrown to the caller.
std::vector<Video> _yt_results(const std::string& query, size_t limit) {
  std::vector<Video> v = _yt_scrape(query, limit);
  if (!v.empty()) return v;
  _sleep(0.8);
  return _yt_scrape(query + " ", limit);
}

std::string youtube_search(const std::string& query) {
  if (!pc::open_in_browser(_yt_results_url(query), "youtube")) return no_youtube();
  return "Searched YouTube for: " + query;
}

// Plays the first video id found on the results page. If there is none, or something throws, the
// results page is opened instead. A browser that reports it did not open ends the attempt at once,
// without that second opening.
std::string youtube_play(const std::string& query) {
  try {
    std::string page = fetch(_yt_results_url(query), 10);
    if (auto m = ID_RE().search(page)) {
      if (!pc::open_in_browser(_yt_watch_url(m->group(1)), "youtube")) return no_youtube();
      _yt_press_play();
      _yt_watch_on();
      return "Playing: " + query;
    }
  } catch (const std::exception&) {
    // the results page below is the answer to every failure
  }
  if (!pc::open_in_browser(_yt_results_url(query), "youtube")) return no_youtube();
  return "Searched YouTube for '" + query + "'.";
}

// ---- playback

std::pair<std::string, std::string> yt_tab(int port) {
  if (YT_TAB_FN) return YT_TAB_FN(port);
  json tabs = pc::cdp_tabs(port, 8);
  std::string watch = _yt_watch_url("");
  // Two characters are cut, so the compared part ends in "/watch?". A tab therefore matches
  // whichever parameter comes first, for instance "/watch?list=...".
  watch = watch.substr(0, watch.size() - 2);  // the address without "?v="
  if (tabs.is_array()) {
    for (const json& t : tabs) {
      if (!t.is_object()) continue;
      std::string type = t.value("type", ""), url = t.value("url", ""), ws = t.value("webSocketDebuggerUrl", "");
      if (type == "page" && text::contains(url, watch) && !ws.empty()) return {ws, url};
    }
  }
  // An empty socket address tells the caller that no watch page was found.
  return {"", ""};
}

json _eval(const std::string& ws_url, const std::string& expression, double timeout) {
  if (EVAL_FN) return EVAL_FN(ws_url, expression, timeout);
  // Playing needs a user gesture in the page.
  return pc::cdp_eval(ws_url, expression, timeout, true);
}

// Returns true only once the page itself reports that the video is playing. Any other outcome,
// exceptions included, is false, and _yt_press_play then falls back to the window.
bool _yt_ensure_play_cdp() {
  try {
    if (pc::_cdp_args().empty()) return false;
    auto [ws, url] = yt_tab(pc::_cdp_port());
    if (ws.empty()) return false;
    for (int i = 0; i < 5; ++i) {
      json v = _eval(ws, ENSURE_PLAY_JS, 8);
      std::string s = v.is_string() ? v.get<std::string>() : "";
      if (s == "playing") return true;
      // A page without a video element gets a little longer to load. With five rounds, the pauses
      // add up to at most five seconds.
      _sleep(s == "none" ? 1.0 : 0.8);
    }
    return false;
  } catch (const std::exception& e) {
    print::tagged("yt play cdp", print::describe(e), 120);
    return false;
  }
}

// Gives a newly opened watch page time to load, then tries to start the video through the
// browser's debugging port. If that fails, it brings the YouTube window to the front and sends
// Esc. It reports nothing back, so callers say "Playing" either way.
void _yt_press_play() {
  // Our desktop layer has no corner fail-safe to switch off.
  _sleep(3.2);
  if (_yt_ensure_play_cdp()) return;
  std::optional<pc::Win> w = pc::_find_window("youtube");
  if (!w) return;
  try {
    auto d = platform::desktop();
    if (w->minimized) d->restore(w->id);
    d->activate(w->id);
    // The key goes to whichever window has the focus, so the activated window gets half a second
    // to receive it.
    _sleep(0.5);
    pc::hotkey({"esc"});
  } catch (const std::exception&) {
    // a window that went away or refused the focus: the video may still play
  }
}

// Starts the watcher for the PC. A standard exception is printed, then offered to the watcher's
// log, and goes no further, so a song that already plays is still reported as playing.
void _yt_watch_on() {
  try {
    (void)seams::watchers->ad_watch_start("pc", nullptr);
    seams::watchers->ad_watch_say("watching (pc)");
  } catch (const std::exception& e) {
    print::tagged("pehra baithane mein", print::describe(e), 140);
    try {
      seams::watchers->ad_watch_say("could not start watching -- " + text::cut(print::describe(e), 120));
    } catch (const std::exception&) {
      // the log line is best effort
    }
  }
}

}  // namespace device_tools
