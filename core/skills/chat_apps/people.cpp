// Opening a person's chat in a phone messenger by working its screens: the list first, then the
// inbox tab, then the app's own search with the name typed in. Nothing is guessed: a row is
// tapped only when it is the one good candidate, otherwise the candidates go back to the user.
#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/printf.h>

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/phone_apps_face.h"
#include "core/phones/phones.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/chat_apps/chat_apps.h"
#include "core/skills/messaging/messaging.h"

namespace chat_apps {

namespace {

constexpr int PASSES = 9;
constexpr double NEAR = 0.8;
constexpr double SURE = 0.97;

void wait(double seconds) {
  if (!agent::SEND_WAIT.load()) return;
  if (SLEEP_FN) return SLEEP_FN(seconds);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

ChatSearch fail(std::string sentence) { return {"fail", "", 0.0, {}, std::move(sentence)}; }
ChatSearch opened(const PeopleRow& r) { return {"open", r.shown, r.score, {}, ""}; }

std::string serial_of(const nlohmann::ordered_json& target) {
  return target.is_string() ? target.get<std::string>() : "";
}

struct Seen {
  std::string key;
  double score;
  std::string shown;
};

}  // namespace

bool _thread_open(const Items& items) {
  int lowest = 0;
  for (const screen::Item& it : items) lowest = std::max(lowest, it.y);
  // Measured against the lowest item, not the screen: a composer in the lower half of what is
  // shown means a conversation is open.
  double floor = 0.5 * lowest;
  for (const screen::Item& it : items)
    if (it.y >= floor && messaging::_is_composer(it)) return true;
  return false;
}

Items _thread_title(const Items& items) {
  int lowest = 0;
  for (const screen::Item& it : items) lowest = std::max(lowest, it.y);
  Items top;
  for (const screen::Item& it : items)
    if (it.y <= lowest / 8) top.push_back(it);
  return top;
}

ChatSearch _phone_people(const std::string& name, const std::string& app, bool exact) {
  auto [id, question] = app_control::_single_phone(app_control::_phone_target(""), "this");
  if (question) return fail(*question);
  nlohmann::ordered_json target = id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);

  std::string pkg = seams::phone_apps->phone_app_pkg(app);
  if (pkg.empty()) return fail(seams::phone_apps->phone_app_missing(app, "open"));

  std::string front;
  try {
    front = phones::front_package(serial_of(target));
  } catch (const std::exception&) {
    front.clear();
  }
  if (front != pkg) {
    phones::PhoneResults done = phones::open_app(pkg, target);
    if (phones::count_ok(done) == 0) {
      nlohmann::ordered_json ids = nlohmann::ordered_json::array();
      for (const auto& [dev, ok] : done) ids.push_back(dev);
      std::string why = done.empty() ? "" : phones::last_error(ids);
      return fail(fmt::sprintf("I could not open %s on your phone, sir%s.", app, why.empty() ? "" : " -- " + why));
    }
    agent::_last_app.update({{"name", app}, {"pkg", pkg}, {"where", "phone"}, {"at", agent::now_seconds()}});
    wait(3.0);
  }

  std::string want_key = agent::_raw_key(name);
  bool went_inbox = false, searched = false, backed = false;
  std::vector<Seen> seen;
  for (int pass = 0; pass < PASSES; ++pass) {
    Items items = app_control::_phone_items();
    if (items.empty()) {
      wait(0.8);
      continue;
    }
    std::vector<PeopleRow> rows = _people_rows(items, name);
    if (exact)
      std::erase_if(rows, [&](const PeopleRow& r) { return agent::_raw_key(r.shown) != want_key; });

    if (_thread_open(items)) {
      std::vector<PeopleRow> titled = _people_rows(_thread_title(items), name);
      if (exact)
        std::erase_if(titled, [&](const PeopleRow& r) { return agent::_raw_key(r.shown) != want_key; });
      if (!titled.empty() && titled.front().score >= SURE) return opened(titled.front());
      // Somebody else's chat is open: go back to the list behind it.
      phones::press("back", target);
      wait(1.0);
      continue;
    }

    std::vector<const PeopleRow*> near, sure;
    for (const PeopleRow& r : rows)
      if (r.score >= NEAR) {
        near.push_back(&r);
        if (r.score >= SURE) sure.push_back(&r);
      }
    for (const PeopleRow* r : near) {
      std::string key = agent::_raw_key(r->shown);
      auto at = std::ranges::find(seen, key, &Seen::key);
      if (at == seen.end()) seen.push_back({key, r->score, r->shown});
      else if (r->score > at->score) *at = {key, r->score, r->shown};
    }

    // Two candidates of 0.8 or more are never tapped, however good the best one is.
    const PeopleRow* pick = nullptr;
    if (exact && !rows.empty()) pick = &rows.front();
    else if (sure.size() == 1 && near.size() == 1) pick = sure.front();
    if (pick) {
      PeopleRow chosen = *pick;
      phones::tap(chosen.item.x, chosen.item.y, target);
      wait(1.8);
      if (_thread_open(app_control::_phone_items())) return opened(chosen);
      continue;
    }

    if (!went_inbox) {
      if (auto btn = _inbox_button(items)) {
        went_inbox = true;
        phones::tap(btn->x, btn->y, target);
        wait(1.8);
        continue;
      }
    }
    if (searched) break;
    std::optional<screen::Item> box = _chat_search_box(items);
    if (!box) break;
    if (_box_has_text(box) && !backed) {
      backed = true;
      phones::press("back", target);
      wait(1.0);
      continue;
    }
    searched = true;
    phones::tap(box->x, box->y, target);
    wait(0.8);
    phones::type_text(name, target);
    wait(2.4);
  }

  if (!exact && !seen.empty()) {
    std::ranges::stable_sort(seen, [](const Seen& a, const Seen& b) { return a.score > b.score; });
    ChatSearch out{"ask", "", 0.0, {}, ""};
    for (size_t i = 0; i < seen.size() && i < 5; ++i) out.names.push_back(seen[i].shown);
    return out;
  }
  return fail(fmt::sprintf("I could not find %s in %s on your phone, sir. Open the chat list there and say the name again.",
                           name, text::title(app)));
}

}  // namespace chat_apps
