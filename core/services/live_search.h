#pragma once
// The assistant's own headless browser for web searches and page reads, so pages are seen as a
// browser renders them. It runs on DevTools port PORT with a profile that persists between runs,
// and is kept running after the assistant exits: the next run finds it on the port and takes it
// over. One link to one page tab; users take turns under LOCK.
//
// search and read_page never throw (except for their hooks); every failure is an empty result,
// and a failed search leaves the browser alone for 60 s.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace pc {
class CdpLink;
}

namespace live_search {

// The DevTools port of the search browser (tests point it at a browser of their own).
inline int PORT = 9445;
extern const char* const UA;

struct Hit {
  std::string title, url, snippet;
  bool operator==(const Hit&) const = default;
};
struct Result {
  std::string answer;
  std::vector<Hit> hits;
  std::string engine;  // "bing" or "duckduckgo"; "" in the empty result
  bool operator==(const Result&) const = default;
};

struct State {
  std::optional<int> proc;              // the browser this process started
  std::unique_ptr<pc::CdpLink> ws;      // the open link to the page tab
  long long id = 0;                     // of the last command; never reset
  std::atomic<double> down_until{0.0};  // searches and reads are skipped before this time
};
State& STATE();
// Held by every search and page read for its whole run.
std::mutex& LOCK();

// Test seams: when set, search / read_page hand their argument here and return the answer.
inline std::function<Result(const std::string& query)> SEARCH_FN;
inline std::function<std::string(const std::string& url)> READ_FN;
// Seconds each result page is given to show its hits (tests shorten it).
inline double PAGE_WAIT = 6.0;

Result search(const std::string& query);
std::string read_page(const std::string& url, double wait = 6.0, std::size_t limit = 6000);

// ---- the browser and its link (callers hold LOCK)
std::string _chrome_path();
// The profile folder: this user's cache folder, never emptied.
std::string _profile_dir();
json _tabs();
void _start();
pc::CdpLink& _connect();
json _send(const std::string& method, const json& params = nullptr, double timeout = 10.0);
json _eval(const std::string& expr);
// Closes the link and ends the browser this process started.
void stop();

// ---- result pages
std::string _page_url(const std::string& engine, const std::string& query);
Result _one(const std::string& engine, const std::string& query, double wait = 6.0);
std::string _real_url(const std::string& u);
extern const char* const BING_JS;
extern const char* const DDG_JS;

}  // namespace live_search
