// The cart over the DevTools protocol: a real headless Chromium on loopback shop pages this test
// serves (paths holding "amazon.in/", which the shop-tab test reads), and a fake target list
// for what a real browser does not show.
#include <gtest/gtest.h>

#include <map>

#include "base/http.h"
#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/agents_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/pc/testing/headless_chromium.h"
#include "core/screen/screen.h"
#include "core/skills/shop/cart.h"
#include "platform/fake/desktop_fake.h"
#include "tests/fakes/script_http.h"

namespace cart {
namespace {

const char* const RESULTS = R"(<!doctype html><html><head><title>Amazon.in : red mug</title></head><body>
<div id="nav-cart-count">0</div>
<a href="/amazon.in/dp/ONE">Red Ceramic Mug, 350 ml</a>
<a href="/amazon.in/dp/TWO">Red Steel Mug, 400 ml</a>
<a href="/amazon.in/dp/BLUE">Blue Mug</a>
</body></html>)";

// The button brings up a protection-plan offer; only saying no thanks moves the count.
const char* const PRODUCT = R"(<!doctype html><html><head><title>Red Ceramic Mug</title></head><body>
<div id="nav-cart-count">0</div>
<span id="productTitle">  Red Ceramic Mug, 350 ml  </span>
<input id="add-to-cart-button" type="submit" value="Add to Cart"
       onclick="document.getElementById('offer').style.display='block'">
<div id="offer" style="display:none"><span id="attachSiNoCoverage"><input type="submit" value="No Thanks"
       onclick="window.noThanks=(window.noThanks||0)+1;document.getElementById('nav-cart-count').innerText='1'"></span></div>
</body></html>)";

const char* const NO_BUTTON = R"(<!doctype html><html><head><title>Red Mug</title></head><body>
<div id="nav-cart-count">2</div><span id="productTitle">Red Mug</span><p>Currently unavailable.</p>
</body></html>)";

// Already in the cart: the page says "Go to Cart" before the press, and the press moves nothing.
const char* const IN_CART = R"(<!doctype html><html><head><title>Blue Mug</title></head><body>
<div id="nav-cart-count">1</div><span id="productTitle">Blue Mug</span>
<input id="add-to-cart-button" type="submit" value="Add to Cart"><a href="/cart">Go to Cart</a>
</body></html>)";

// No cart badge anywhere, and the press shows nothing: the cart cannot be read at all.
const char* const NO_BADGE = R"(<!doctype html><html><head><title>Green Mug</title></head><body>
<span id="productTitle">Green Mug</span><input id="add-to-cart-button" type="submit" value="Add to Cart">
</body></html>)";

// Megabytes of text in deep nesting, no title, no button.
std::string hostile_page() {
  std::string page = "<!doctype html><html><body>";
  for (int i = 0; i < 2000; ++i) page += "<div>";
  std::string words;
  for (int i = 0; i < 60000; ++i) words += "red mug offer deal ";
  page += words + "<a href=\"/amazon.in/dp/X\">" + words.substr(0, 200000) + "</a>";
  for (int i = 0; i < 2000; ++i) page += "</div>";
  return page + "</body></html>";
}

class Cart : public pc::testing::HeadlessChromium {
 protected:
  std::string start_page() override {
    site_ = std::make_unique<fakes::ScriptedHttp>();
    site_->handle([](const fakes::Recorded& r) {
      static const std::map<std::string, std::string> pages = {
          {"/amazon.in/s", RESULTS}, {"/amazon.in/dp/ONE", PRODUCT}, {"/amazon.in/dp/TWO", PRODUCT},
          {"/amazon.in/dp/NOBTN", NO_BUTTON}, {"/amazon.in/dp/BLUE", IN_CART}, {"/amazon.in/dp/GREEN", NO_BADGE},
          {"/amazon.in/huge", hostile_page()}};
      auto it = pages.find(r.path);
      // The fake serves one connection at a time: the browser must not hold one open.
      return fakes::Reply{it == pages.end() ? 404 : 200, it == pages.end() ? "" : it->second, "text/html",
                          {{"Connection", "close"}}, {}};
    });
    return site_->base() + start_path();
  }
  virtual std::string start_path() { return "/amazon.in/s?k=red+mug"; }
  void SetUp() override {
    HeadlessChromium::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_web_page());
    port_env_ = std::make_unique<base::testing::ScopedEnv>("PC_CDP_PORT", std::to_string(port_));
    desk_ = std::make_shared<platform::FakeDesktop>();
    platform::set_desktop(desk_);
    agent::TARGET_DEV_FN = [] { return std::string("pc"); };
    agents_face_->pc_run = [this](const std::string& goal) {
      goals_.push_back(goal);
      return std::string("pc agent done");
    };
    SLEEP_FN = [this](double s) {
      waits_.push_back(s);
      std::this_thread::sleep_for(std::chrono::duration<double>(s));
    };
    // The tab is listed before its page has loaded: wait (at most 30 s) for the page's title.
    for (int i = 0; i < 600 && !loaded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(loaded());
  }
  void TearDown() override {
    SLEEP_FN = nullptr;
    agent::TARGET_DEV_FN = nullptr;
    platform::set_desktop(nullptr);
    port_env_.reset();
    HeadlessChromium::TearDown();
  }
  json page_eval(const std::string& js) {
    for (const json& t : screen::_cdp_tabs(port_))
      if (t.value("type", "") == "page" && t.value("url", "").rfind("http", 0) == 0)
        return screen::_cdp_eval(t["webSocketDebuggerUrl"].get<std::string>(), js);
    return nullptr;
  }
  // The page tab shows the start page: its title, or for a page without one its finished body.
  virtual std::string ready_title() { return "?"; }
  bool loaded() {
    if (ready_title().empty()) return page_eval("location.pathname + document.readyState") == start_path() + "complete";
    return !title().empty();
  }
  std::string title() {
    json t = page_eval("document.title");
    return t.is_string() ? t.get<std::string>() : "";
  }
  std::unique_ptr<fakes::ScriptedHttp> site_;
  std::unique_ptr<base::testing::ScopedEnv> port_env_;
  std::shared_ptr<platform::FakeDesktop> desk_;
  std::vector<std::string> goals_;
  seams::Scoped<seams::ScreenAgents> agents_face_{seams::screen_agents};
  std::vector<double> waits_;
};

TEST_F(Cart, TheFirstBestLinkIsOpenedAndTheOfferDismissedOnce) {
  EXPECT_EQ(shop_add_to_cart("add the red mug to cart"),
            "Added 'Red Ceramic Mug, 350 ml' to your cart, sir. Your cart now has 1 item(s).");
  EXPECT_EQ(page_eval("location.pathname"), "/amazon.in/dp/ONE");  // in the same tab
  EXPECT_EQ(page_eval("window.noThanks"), 1);
  EXPECT_TRUE(goals_.empty());
}

class ProductWithoutButton : public Cart {
  std::string start_path() override { return "/amazon.in/dp/NOBTN"; }
};

TEST_F(ProductWithoutButton, IsNotTakenForTheProduct) {
  EXPECT_EQ(shop_add_to_cart("add the red mug to cart"),
            "I could not find 'add the red mug to cart' on the open page, sir -- nothing was added to the cart.");
  EXPECT_EQ(page_eval("document.getElementById('nav-cart-count').innerText"), "2");
}

class AlreadyInTheCart : public Cart {
  std::string start_path() override { return "/amazon.in/dp/BLUE"; }
};

TEST_F(AlreadyInTheCart, AGoToCartLinkIsNoChangeWithoutANewCount) {
  SLEEP_FN = [this](double s) { waits_.push_back(s); };
  EXPECT_EQ(shop_add_to_cart("blue mug"),
            "I pressed 'Add to Cart' for Blue Mug, sir, but the cart did not change -- please check the page.");
  EXPECT_EQ(waits_, std::vector<double>(10, SHOP_WAIT));
}

// The tab goes away right after the press: the shop may have taken it, so the reply says the
// press was made and the cart could not be checked, never that nothing was added.
TEST_F(AlreadyInTheCart, ATabGoneAfterThePressIsACartNotChecked) {
  std::string tab_id;
  for (const json& t : screen::_cdp_tabs(port_))
    if (t.value("type", "") == "page" && t.value("url", "").rfind("http", 0) == 0) tab_id = t.value("id", "");
  ASSERT_FALSE(tab_id.empty());
  bool closed = false;
  SLEEP_FN = [&](double s) {
    waits_.push_back(s);
    if (closed) return;
    closed = true;
    (void)http::get("http://127.0.0.1:" + std::to_string(port_) + "/json/close/" + tab_id, {}, std::chrono::seconds(8));
  };
  EXPECT_EQ(shop_add_to_cart("blue mug"),
            "I pressed 'Add to Cart' for Blue Mug, sir, but I could not check the cart -- please look at the page.");
  EXPECT_TRUE(closed);
}

class WithoutACartBadge : public Cart {
  std::string start_path() override { return "/amazon.in/dp/GREEN"; }
};

TEST_F(WithoutACartBadge, ThePressIsSaidButNotThatTheCartStayedTheSame) {
  SLEEP_FN = [this](double s) { waits_.push_back(s); };
  EXPECT_EQ(shop_add_to_cart("green mug"),
            "I pressed 'Add to Cart' for Green Mug, sir, but I could not check the cart -- please look at the page.");
  EXPECT_EQ(waits_, std::vector<double>(10, SHOP_WAIT));
}

class HostilePage : public Cart {
  std::string start_path() override { return "/amazon.in/huge"; }
  std::string ready_title() override { return ""; }
};

TEST_F(HostilePage, IsSearchedAndFoundWanting) {
  // The link holds both words, but a link without a product page behind it is no product.
  SLEEP_FN = [this](double s) { waits_.push_back(s); };
  EXPECT_EQ(shop_add_to_cart("red mug"),
            "I could not find 'red mug' on the open page, sir -- nothing was added to the cart.");
  EXPECT_EQ(waits_.size(), 14u);
}

TEST(MatchWords, KeepRunsOfTwoOrMoreAndDropTheCartWords) {
  using W = std::vector<std::string>;
  EXPECT_EQ(_match_words("add the red mug to cart"), (W{"red", "mug", "to"}));
  EXPECT_EQ(_match_words("iPhone 16e, 128GB"), (W{"iphone", "16e", "128gb"}));
  EXPECT_EQ(_match_words("  Add  the CART "), W{"  add  the cart "});
  EXPECT_EQ(_match_words("लाल मग"), W{"लाल मग"});
}

// Without a browser to reach: the refusals, the window path, a tab that cannot be driven.
class NoBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    desk_ = std::make_shared<platform::FakeDesktop>();
    platform::set_desktop(desk_);
    agent::TARGET_DEV_FN = [this] { return dev_; };
    agents_face_->pc_run = [this](const std::string& goal) {
      goals_.push_back(goal);
      return std::string("pc agent done");
    };
    SLEEP_FN = [](double) {};
    agent::_current.set("tool_ran", false);
  }
  void TearDown() override {
    SLEEP_FN = nullptr;
    agent::TARGET_DEV_FN = nullptr;
    platform::set_desktop(nullptr);
  }
  void window(const std::string& title) {
    platform::FakeDesktop::Win w;
    w.title = title;
    w.right = 800;
    w.bottom = 600;
    desk_->add(w);
  }
  std::shared_ptr<platform::FakeDesktop> desk_;
  std::string dev_ = "pc";
  std::vector<std::string> goals_;
  seams::Scoped<seams::ScreenAgents> agents_face_{seams::screen_agents};
};

TEST_F(NoBrowser, RefusalsComeBeforeAnyBrowserIsAsked) {
  dev_ = "phone";
  EXPECT_EQ(shop_add_to_cart(" "),
            "Adding to the cart works in Chrome on the PC for now, sir -- on the phone, tap 'Add to Cart' yourself.");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  dev_ = "pc";
  EXPECT_EQ(shop_add_to_cart(" \t "), "Which product should I add to the cart, sir?");
}

TEST_F(NoBrowser, AShopWindowGoesToThePcScreenAgent) {
  fakes::ScriptedHttp closed;  // nothing answers /json here
  closed.push(fakes::Reply::text(500, "down"));
  base::testing::ScopedEnv port("PC_CDP_PORT", closed.base().substr(closed.base().rfind(':') + 1));
  EXPECT_EQ(shop_add_to_cart("red mug"),
            "I could not find an Amazon or Flipkart page open, sir -- open the site first.");
  window("Notes");
  window("Red Mug : Flipkart.com - Chromium");
  EXPECT_EQ(shop_add_to_cart("red mug"), "pc agent done");
  ASSERT_EQ(goals_.size(), 1u);
  EXPECT_EQ(goals_[0],
            "On the Flipkart page open in the browser, click the 'Add to Cart' button of the product 'red mug'. If a "
            "protection plan or AppleCare offer pops up, choose 'No thanks'. Never click Buy Now, never pay, never "
            "place an order.");
}

// The shop window found behind another is brought forward through PC control, traced once.
TEST_F(NoBrowser, AShopWindowBehindIsBroughtForwardOnce) {
  trace::testing::Log log;
  fakes::ScriptedHttp closed;
  closed.push(fakes::Reply::text(500, "down"));
  base::testing::ScopedEnv port("PC_CDP_PORT", closed.base().substr(closed.base().rfind(':') + 1));
  window("Notes");
  window("Red Mug : Flipkart.com - Chromium");
  EXPECT_EQ(shop_add_to_cart("red mug"), "pc agent done");
  EXPECT_EQ(trace::testing::calls_of({"pc.focus_app"}),
            (std::vector<std::string>{"-> pc.focus_app ('Red Mug : Flipkart.com - Chromium',)",
                                      "<- pc.focus_app  N.Ns  Brought Red Mug : Flipkart.com - Chromium to the front."}));
}

TEST_F(NoBrowser, ATabWithoutADebuggerAddressIsAPageFailure) {
  fakes::ScriptedHttp browser;
  browser.handle([](const fakes::Recorded&) {
    return fakes::Reply::of(json::array({{{"type", "page"}, {"url", "https://www.amazon.in/s?k=mug"}, {"title", "mug"}}}));
  });
  base::testing::ScopedEnv port("PC_CDP_PORT", browser.base().substr(browser.base().rfind(':') + 1));
  std::string said = shop_add_to_cart("red mug");
  EXPECT_TRUE(said.starts_with("I could not reach the shopping page in Chrome, sir (")) << said;
  EXPECT_TRUE(said.ends_with("). Nothing was added.")) << said;
}

}  // namespace
}  // namespace cart
