// A site built by the (fake) model opens at its PC link in a real headless Chromium, served by
// the static listener; the page's own requests to the assistant's API go without the session
// cookie, while the same page on the assistant's host would carry it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "core/pc/pc.h"
#include "core/pc/testing/headless_chromium.h"
#include "core/phones/devices.h"
#include "core/skills/sites/site_builder.h"
#include "core/skills/sites/site_commands.h"
#include "platform/fake/protect_fake.h"
#include "platform/protect.h"
#include "server/panel_routes.h"
#include "settings/paths.h"
#include "settings/testing/scoped_settings.h"
#include "server/testing/panels.h"
#include "server/wire.h"

namespace {

using namespace std::chrono_literals;

class SiteInChrome : public pc::testing::HeadlessChromium {
 protected:
  void SetUp() override {
    HeadlessChromium::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    e2e::testing::data_dir();
    std::error_code ec;
    std::filesystem::remove_all(paths::MEMORY_DIR(), ec);
    std::filesystem::create_directories(paths::MEMORY_DIR(), ec);
    settings.fresh({"VANTORIX_TEST"});
    settings.set("sites_dir", (root.path() / "Sites").string());
    settings.set("sites_port", "0");
    settings.set("sites_lan", "false");
    protection = std::make_shared<platform::FakeProtection>();
    platform::set_data_protection(protection);
    srv = server::testing::panel_server(root.path());
  }
  void TearDown() override {
    server::stop_static_listener();
    site_builder::LLM_FN = nullptr;
    srv.reset();
    platform::set_data_protection(nullptr);
    HeadlessChromium::TearDown();
  }

  std::string tab() {
    for (const json& t : pc::cdp_tabs(port_, 5))
      if (t.value("type", "") == "page") return t.value("webSocketDebuggerUrl", "");
    return "";
  }
  // Opens the address from a blank page, so that the old page's title is gone first.
  void go(const std::string& url) {
    pc::cdp_call(tab(), "Page.navigate", {{"url", "about:blank"}}, 10, 20);
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      if (eval("location.href") == "about:blank") break;
      std::this_thread::sleep_for(20ms);
    }
    pc::cdp_call(tab(), "Page.navigate", {{"url", url}}, 10, 20);
  }
  json eval(const std::string& expr) {
    json r = pc::cdp_call(tab(), "Runtime.evaluate", {{"expression", expr}, {"returnByValue", true}}, 10, 20);
    return r.value("result", json::object()).value("result", json::object()).value("value", json());
  }
  // Waits (at most 20 s) for the page's title.
  bool titled(const std::string& want) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      if (eval("document.title") == want) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  json home_names() {
    json names = json::array();
    json list = srv->get("/api/home").json();
    for (const json& d : list["devices"]) names.push_back(d["name"]);
    return names;
  }

  base::testing::TempDir root;
  config::testing::ScopedSettings settings;
  std::shared_ptr<platform::FakeProtection> protection;
  std::unique_ptr<e2e::testing::TestServer> srv;
  // The server's face as the program installs it, so the links name the listener's port.
  seams::Scoped<seams::Server> server_face{seams::server};
};

TEST_F(SiteInChrome, ThePcLinkShowsThePageAndItsRequestsCarryNoCookie) {
  // The page tries to add a device through the assistant's API as soon as it loads, the way a
  // form post from another site would (no preflight), then says it is done in its title.
  const std::string api = "http://127.0.0.1:" + std::to_string(srv->port()) + "/api/home/add";
  site_builder::LLM_FN = [api](const std::string&) {
    return "<!DOCTYPE html><html><head><title>Chai Corner</title></head><body><h1>Fresh chai every morning</h1>"
           "<script>fetch('" + api + "', {method: 'POST', mode: 'no-cors', credentials: 'include', "
           "headers: {'Content-Type': 'text/plain'}, body: JSON.stringify({name: 'from ' + location.host, type: 'wiz', "
           "addr: '10.0.0.9'})}).finally(() => { document.title = 'sent'; });</script>"
           "<p>" + std::string(80, '.') + "</p></body></html>";
  };
  site_builder::SiteResult built = site_builder::build(std::string("chai shop ki website"), "Chai Corner");
  ASSERT_TRUE(built.ok) << built.note;
  wiring::Registry registry;
  server::wire(registry);
  server::StaticListener& l = server::start_static_listener(srv->ctx());
  auto [pc_link, lan_link] = site_builder::_site_links(built.slug);
  EXPECT_EQ(pc_link, "http://localhost:" + std::to_string(l.port()) + "/sites/" + built.slug + "/");
  EXPECT_EQ(lan_link, "");

  // The assistant's window holds the session cookie for its own address.
  go("http://127.0.0.1:" + std::to_string(srv->port()) + "/?k=" + srv->token());
  ASSERT_TRUE(eval("1") == 1);
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    json cookies = pc::cdp_call(tab(), "Network.getAllCookies", json::object(), 10, 20);
    if (cookies.dump().find("vtx_s") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }

  go(pc_link);
  ASSERT_TRUE(titled("sent")) << eval("document.title");
  EXPECT_EQ(eval("document.querySelector('h1').textContent"), "Fresh chai every morning");
  EXPECT_EQ(home_names(), json::array());  // refused by the guard: no cookie went with it

  // At the assistant's own address the page would be the same site and carry the cookie: that
  // address sends it to "localhost".
  go("http://127.0.0.1:" + std::to_string(l.port()) + "/sites/" + built.slug + "/");
  ASSERT_TRUE(titled("sent"));
  EXPECT_EQ(eval("location.href"), pc_link);
  EXPECT_EQ(home_names(), json::array());
}

}  // namespace
