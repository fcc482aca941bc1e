/*
 * Adds a product to a shop cart by running small scripts in a Chrome tab and polling what the page
 * answers. shop_add_to_cart picks the tab, finds the product page, reads the cart, presses the
 * button and reads the cart again until it moves. Without a shop tab, window_path hands the job to
 * the screen agent instead. The reading before the press is the baseline for the final reply, so
 * that order must stay.
 */
#include "core/skills/shop/cart.h"

#include <exception>
#include <stdexcept>
#include <thread>

#include <fmt/printf.h>

#include "base/json.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/agents_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/pc/pc.h"
#include "core/screen/screen.h"

namespace cart {

// Texts are cut before they are scored so that a page of megabytes cannot stall the evaluation.
const char* const SHOP_BTN_JS =
    "(document.querySelector('#add-to-cart-button, input[name=\"submit.add-to-cart\"]') || "
    "Array.prototype.find.call(document.querySelectorAll('button, input[type=submit]'), function(e){"
    "return /add to cart/i.test(e.innerText || e.value || '');}) || null)";

// Filled by sprintf with the button expression and a JSON array of lower-case words, so a literal
// percent sign in here would have to be doubled. At least half the words, rounded up, must occur:
// of "red", "mug", "to" two are enough. A product page needs both a button and a matching title;
// otherwise the best link wins, and the strict comparison keeps the first among equals.
const char* const SHOP_FIND_JS =
    "(function(words){var need=Math.max(1,Math.ceil(words.length/2));"
    "function score(t){t=String(t||'').slice(0,4000).toLowerCase();var n=0;"
    "for(var i=0;i<words.length;i++){if(t.indexOf(words[i])>=0)n++;}return n;}"
    "var btn=%s;"
    "var h=document.getElementById('productTitle')||document.querySelector('h1');"
    "var title=h?String(h.innerText||''):'';"
    "if(btn&&score(title)>=need)return JSON.stringify({page:'product',title:title.trim().slice(0,120)});"
    "var best=null,top=0,links=document.querySelectorAll('a[href*=\"/dp/\"], a[href*=\"/p/itm\"]');"
    "for(var j=0;j<links.length;j++){var a=links[j];var s=score(a.innerText||a.getAttribute('aria-label')||'');"
    "if(s>top){top=s;best=a;}}"
    "if(best&&top>=need)return JSON.stringify({page:'list',href:best.href,"
    "title:String(best.innerText||'').trim().slice(0,120)});"
    "return JSON.stringify({page:'none'});})(%s)";

// The count is an empty string when the page has no badge. The added flag can also come from a
// plain "Go to Cart" text, so on its own it does not prove that the press worked.
const char* const SHOP_STATE_JS =
    "JSON.stringify({count:String((document.getElementById('nav-cart-count')||{}).innerText||'').trim(),"
    "added:!!document.querySelector('#NATC_SMART_WAGON_CONF_MSG_SUCCESS, #attach-added-to-cart-message, "
    "#sw-atc-confirmation, #huc-v2-order-row-confirm-text')||"
    "/added to (?:your )?cart|go to cart/i.test(document.body?document.body.innerText:'')})";

// The pattern is anchored at both ends, so only a whole label such as "No thanks" matches, not a
// longer sentence containing it. When the match wraps an input, that input is clicked. Answers 1
// after a click, else 0.
const char* const SHOP_NO_THANKS_JS =
    "(function(){var b=document.querySelector('#attachSiNoCoverage, #attachSiNoCoverage-announce, "
    "input[aria-labelledby=\"attachSiNoCoverage-announce\"]')||"
    "Array.prototype.find.call(document.querySelectorAll('button, input[type=submit], span.a-button-inner, a'),"
    "function(e){return /^\\s*(no thanks|no, thanks|skip|not now|continue without)\\s*$/i.test("
    "e.innerText||e.value||'');});"
    "if(b){var i=b.querySelector('input');(i||b).click();return 1;}return 0;})()";

namespace {

// Must stay in lower case, as shop_in compares them with a lower-cased title; a title naming both
// shops yields the earlier entry.
const char* const SHOPS[] = {"amazon", "flipkart"};

void pause(double s) {
  if (SLEEP_FN) return SLEEP_FN(s);
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

std::string shop_in(const std::string& title) {
  std::string low = text::lower(title);
  for (const char* s : SHOPS)
    if (text::contains(low, s)) return s;
  return "";
}

// A script's JSON answer as a map: {} for no answer; throws when the answer is not JSON.
json answer_map(const json& v) {
  // An empty map makes every later field lookup come back empty, so the caller sees "no product"
  // rather than an error.
  if (v.is_null()) return json::object();
  if (!v.is_string()) throw std::runtime_error("the page answered " + v.dump());
  auto parsed = json_io::parse(v.get<std::string>());
  if (!parsed) throw std::runtime_error("the page did not answer JSON");
  return parsed->is_object() ? *parsed : json::object();
}

std::string str_of(const json& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->is_string() ? it->get<std::string>() : "";
}

bool truthy_field(const json& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && agent::truthy(*it);
}

// Fits only failures before the press, because it promises that nothing was added.
std::string failed(const std::exception& e) {
  return fmt::sprintf("I could not reach the shopping page in Chrome, sir (%s). Nothing was added.",
                      text::cut(print::python_form(e), 60));
}

std::string could_not_check(const std::string& title) {
  return fmt::sprintf("I pressed 'Add to Cart' for %s, sir, but I could not check the cart -- please look at the page.",
                      title);
}

// Tries the front window first, and only when that is no shop brings the first matching window
// behind it forward. The agent works on the visible screen, so the shop must be in front before
// the goal is sent.
std::string window_path(const std::string& q) {
  std::string site = shop_in(pc::target_window(false).title);
  if (site.empty())
    for (const std::string& title : pc::open_window_titles()) {
      site = shop_in(title);
      if (site.empty()) continue;
      (void)pc::focus_app(title);
      break;
    }
  if (site.empty()) return "I could not find an Amazon or Flipkart page open, sir -- open the site first.";
  return seams::screen_agents->pc_run(fmt::sprintf(
      "On the %s page open in the browser, click the 'Add to Cart' button of the product '%s'. If a protection plan "
      "or AppleCare offer pops up, choose 'No thanks'. Never click Buy Now, never pay, never place an order.",
      text::capitalize(site), q));
}

}  // namespace

// Returns lower-case words, as the page script lower-cases its texts too, and never an empty list.
// "add the red mug to cart" gives red, mug, to. A query with no usable run, such as one in Hindi
// script, is kept whole as a single entry.
std::vector<std::string> _match_words(const std::string& query) {
  static const re::Pattern run("[a-z0-9]+");
  std::string low = text::lower(query);
  std::vector<std::string> out;
  for (const std::string& w : run.findall(low))
    if (w.size() >= 2 && w != "the" && w != "and" && w != "cart" && w != "add") out.push_back(w);
  if (out.empty()) out.push_back(low);
  return out;
}

std::string shop_add_to_cart(const std::string& product) {
  // Set before the refusals below, so a refused request also counts as a tool run.
  agent::_current.set("tool_ran", true);
  if (agent::_target_dev() == "phone")
    return "Adding to the cart works in Chrome on the PC for now, sir -- on the phone, tap 'Add to Cart' yourself.";
  std::string q = text::normalize_spaces(product);
  if (q.empty()) return "Which product should I add to the cart, sir?";

  static const re::Pattern shop_url(R"(amazon\.|flipkart\.)");
  std::vector<json> tabs;
  try {
    for (const json& t : screen::_cdp_tabs(screen::_pc_web_port()))
      if (t.is_object() && t.value("type", "") == "page" && shop_url.search(t.value("url", ""))) tabs.push_back(t);
  } catch (const std::exception&) {
    // Tabs gathered before the failure are dropped too, which leads to the window path.
    tabs.clear();
  }
  if (tabs.empty()) return window_path(q);

  std::string front = text::lower(pc::front_window_title());
  // The first shop tab is the fallback. A tab whose title, cut to 30 characters, occurs in the
  // front window's title is preferred; an empty title is passed over because it would match any
  // window. The pointer leads into tabs, which must not change from here on.
  const json* tab = &tabs.front();
  for (const json& t : tabs) {
    std::string title = text::cut(text::lower(t.value("title", "")), 30);
    if (!title.empty() && text::contains(front, title)) {
      tab = &t;
      break;
    }
  }
  std::string ws = tab->value("webSocketDebuggerUrl", "");

  std::vector<std::string> words = _match_words(q);
  std::string find_js = fmt::sprintf(SHOP_FIND_JS, SHOP_BTN_JS, json(words).dump());
  auto eval = [&ws](const std::string& js) { return screen::_cdp_eval(ws, js); };
  // A failed read becomes an empty map, so one bad poll after the press does not end the loop.
  auto state = [&eval]() -> json {
    try {
      return answer_map(eval(SHOP_STATE_JS));
    } catch (const std::exception&) {
      return json::object();
    }
  };

  json r, before, after;
  std::string title;
  bool pressed_add = false;
  try {
    // Thrown inside the try so that it ends in the same reply as an unreachable page.
    if (ws.empty()) throw std::runtime_error("the tab has no webSocketDebuggerUrl");
    r = answer_map(eval(find_js));
    if (str_of(r, "page") == "list") {
      (void)eval(fmt::sprintf("location.href=%s; 1", json(str_of(r, "href")).dump()));
      // Up to 14 polls, one SHOP_WAIT apart, let the link load. The old results page may still
      // answer at first, so any answer but "product" means waiting on.
      for (int i = 0; i < 14; ++i) {
        pause(SHOP_WAIT);
        r = answer_map(eval(find_js));
        if (str_of(r, "page") == "product") break;
      }
    }
    if (str_of(r, "page") != "product")
      return fmt::sprintf("I could not find '%s' on the open page, sir -- nothing was added to the cart.",
                          text::cut(q, 60));
    // Has to be read before the click, or there would be nothing to compare the new count with.
    before = state();
    title = str_of(r, "title").empty() ? q : text::cut(str_of(r, "title"), 80);
    json pressed = eval(fmt::sprintf("(function(){var b=%s; if(b){b.click(); return 1;} return 0;})()", SHOP_BTN_JS));
    // The button is looked up afresh for the click, so it can be gone although the search script
    // saw it.
    if (!pressed.is_number() || pressed.get<double>() == 0)
      return fmt::sprintf("I opened %s, sir, but there is no 'Add to Cart' button on its page.", title);
    // From here on an exception no longer allows the reply that nothing was added.
    pressed_add = true;
    after = before;
    // The page answers an empty count when it has no cart badge: "did not change" needs a count
    // read before the press and one after.
    bool count_read = false;
    bool skipped = false;
    auto changed = [&] {
      // A marker already showing before the press ("Go to Cart") proves nothing: the count must move.
      if (truthy_field(after, "added") && !truthy_field(before, "added")) return true;
      std::string count = str_of(after, "count");
      return !count.empty() && (!before.contains("count") || str_of(before, "count") != count);
    };
    for (int i = 0; i < 10; ++i) {
      pause(SHOP_WAIT);
      after = state();
      if (!str_of(after, "count").empty()) count_read = true;
      if (changed()) break;
      // The offer may appear late, so each poll tries to dismiss it until one click has landed;
      // after that no further offer is touched.
      if (!skipped) {
        json clicked = eval(SHOP_NO_THANKS_JS);
        skipped = clicked.is_number() && clicked.get<double>() == 1;
      }
    }
    if (changed()) {
      std::string count = str_of(after, "count");
      return fmt::sprintf("Added '%s' to your cart, sir.%s", title,
                          count.empty() ? std::string() : fmt::sprintf(" Your cart now has %s item(s).", count));
    }
    // Saying that the cart stayed the same takes a readable count on both sides of the press; with
    // either missing, the reply admits that the cart was not checked.
    if (!count_read || str_of(before, "count").empty()) return could_not_check(title);
    return fmt::sprintf("I pressed 'Add to Cart' for %s, sir, but the cart did not change -- please check the page.",
                        title);
  } catch (const std::exception& e) {
    // After the press the shop may well have taken it: "Nothing was added" would be a guess.
    if (pressed_add) return could_not_check(title);
    return failed(e);
  }
}

}  // namespace cart
