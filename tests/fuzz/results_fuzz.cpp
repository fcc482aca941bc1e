// Search engines' result pages from outside: the page a fake engine serves is read as a
// DuckDuckGo page and as a Bing page. Each read answers at once with at most the hits asked for,
// every one a web address with a title; nothing may crash, hang or throw past the reader.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/skills/web/web.h"
#include "settings/testing/scoped_settings.h"
#include "tests/fakes/script_http.h"
#include "tests/testing/test_server.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Engine {
  fakes::ScriptedHttp srv;
  config::testing::ScopedSettings settings;
  std::mutex mu;
  std::string page;
  Engine() {
    e2e::testing::data_dir();
    settings.fresh();
    settings.set("duckduckgo_base_url", srv.base());
    settings.set("bing_base_url", srv.base());
    srv.handle([this](const fakes::Recorded&) {
      std::lock_guard<std::mutex> g(mu);
      return fakes::Reply{200, page, "text/html; charset=utf-8", {}, {}};
    });
  }
};

void check_hits(const web::Hits& hits, int limit) {
  check(hits.size() <= static_cast<std::size_t>(limit));
  for (const web::Hit& h : hits) check(h.url.rfind("http", 0) == 0 && !h.title.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine e;
  {
    std::lock_guard<std::mutex> g(e.mu);
    e.page.assign(reinterpret_cast<const char*>(data), size);
  }
  check_hits(web::_ddg_hits("gold rate", 3), 3);
  try {
    check_hits(web::_bing_hits("gold rate", 3), 3);
  } catch (const std::invalid_argument&) {
    // a result address the URL parser refuses: the page is broken, and its caller says so
  }
  return 0;
}
