// Reading the WhatsApp window: where its left pane ends, the names its list shows, the name of
// the chat that is open, and whether the screen could be seen at all.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>

#include "base/print.h"
#include "base/text.h"
#include "base/trace.h"
#include "core/contacts/contacts.h"
#include "core/pc/keys.h"
#include "core/screen/screen.h"
#include "core/skills/whatsapp_pc/internal.h"
#include "core/skills/whatsapp_pc/vision.h"
#include "core/skills/whatsapp_pc/whatsapp.h"
#include "platform/desktop.h"

namespace whatsapp_pc {

namespace {

std::atomic<bool> blind_flag{false};

constexpr size_t LONGEST_NAME = 40;
constexpr int ROW_GAP = 15;

const char* const VISION_LIST =
    "List the CONTACT or CHAT NAMES shown in the search results list on the LEFT side, one name per line, at most 6. "
    "Names only -- no message previews, no times, no section headings";
const char* const VISION_HEADER =
    "Read ONLY the contact or group name shown in the TOP HEADER bar of the currently open WhatsApp chat (top of the "
    "right-hand pane)";

}  // namespace

const re::Pattern& ROW_HEAD() {
  static const re::Pattern p(R"(^(?:view status|\d+\s+unread\s+messages?|unread)\s+)", re::I);
  return p;
}
const re::Pattern& ROW_TAIL() {
  static const re::Pattern p(
      R"(\s+(?:\d{1,2}:\d{2}\s*[ap]\.?m\.?|\d{1,2}/\d{1,2}/\d{2,4}|yesterday|today|monday|tuesday|wednesday|thursday|friday|saturday|sunday)\b.*$)",
      re::I | re::S);
  return p;
}
const re::Pattern& NOT_A_NAME() {
  static const re::Pattern p(
      R"(^(?:type a message|search or start|search|new chat|archived|status|calls|chats|communities|channels|message yourself|voice message|attach)\b)",
      re::I);
  return p;
}
const re::Pattern& COMPOSE_RE() {
  static const re::Pattern p(R"(type a message(?:\s+to)?\s+(.+)$)", re::I);
  return p;
}

const std::vector<std::string> HEADER_LABELS = {"video call", "voice call", "whatsapp", "minimize", "minimise",
                                                "maximize",   "maximise",   "close",    "menu",     "new chat",
                                                "profile details", "chats", "search"};

double _wall_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double _now() { return NOW_FN ? NOW_FN() : _wall_now(); }

int _left_pane_limit() {
  try {
    for (const platform::WindowInfo& w : platform::desktop()->windows()) {
      if (text::lower(text::strip(w.title)) != "whatsapp" || w.width() <= 0) continue;
      int left = std::max(0, w.left);
      return w.width() >= 1100 ? left + LEFT_PANE : left + static_cast<int>(0.45 * w.width());
    }
  } catch (const std::exception&) {
    // No window list: the usual width of the pane.
  }
  return LEFT_PANE;
}

std::string _row_name(const std::string& row) {
  std::string name = ROW_HEAD().sub("", text::strip(row), 1);
  name = ROW_TAIL().sub("", name, 1);
  return text::strip(name);
}

std::optional<std::vector<std::string>> _search_names_uia(const std::optional<std::string>& prefix) {
  std::vector<screen::Item> items;
  try {
    items = screen::read("pc", "", "WhatsApp");
    if (screen::blind() || items.empty()) return std::nullopt;
  } catch (const std::exception& e) {
    print::tagged("search names uia", print::describe(e), 110);
    return std::nullopt;
  }
  std::string want = text::lower(text::strip(prefix.value_or("")));
  int limit = _left_pane_limit();
  std::vector<screen::Item> rows;
  for (const screen::Item& it : items)
    if (!it.text.empty() && it.x < limit) rows.push_back(it);
  std::stable_sort(rows.begin(), rows.end(), [](const screen::Item& a, const screen::Item& b) { return a.y < b.y; });
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const screen::Item& it : rows) {
    std::string name = _row_name(it.text);
    if (name.empty() || text::len(name) > LONGEST_NAME || NOT_A_NAME().match(name)) continue;
    std::string low = text::lower(name);
    if (!want.empty() && !text::contains(low, want)) continue;
    if (!seen.insert(low).second) continue;
    out.push_back(name);
  }
  return out;
}

std::vector<std::string> _names_from_lines(const std::string& reply) {
  static const re::Pattern numbering(R"(^\d+[).\s]+)");
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& line : text::splitlines(reply)) {
    std::string n = text::strip(text::strip(text::strip(line), "-*\u2022"));
    n = text::strip(numbering.sub("", n, 1));
    if (n.empty() || text::lower(n) == "none" || text::len(n) > LONGEST_NAME) continue;
    if (!seen.insert(text::lower(n)).second) continue;
    out.push_back(n);
    if (out.size() == 6) break;
  }
  return out;
}

std::optional<std::vector<std::string>> whatsapp_contact_options_untraced(const std::string& prefix) {
  (void)pc::open_app("whatsapp");
  if (!pc::_wait_window("WhatsApp", 8)) return std::vector<std::string>{};
  (void)pc::to_front("WhatsApp");
  pc::_sleep(0.5);
  pc::hotkey({"ctrl", "f"});
  pc::_sleep(0.6);
  pc::hotkey({"ctrl", "a"});
  pc::_sleep(0.15);
  (void)pc::_paste(prefix);
  pc::_sleep(0.9);
  if (std::optional<std::vector<std::string>> names = _search_names_uia(prefix)) {
    std::vector<std::string> kept;
    for (const std::string& n : *names) {
      if (contacts::_junk_name(n)) continue;
      kept.push_back(n);
      if (kept.size() == 6) break;
    }
    return kept;
  }
  std::string reply = vision::read_text(VISION_LIST);
  if (vision::blind()) return std::nullopt;
  return _names_from_lines(reply);
}

// Traced here rather than at the face, as every operation of this module is.
std::optional<std::vector<std::string>> whatsapp_contact_options(const std::string& prefix) {
  return trace::call("pc.whatsapp_contact_options", [&] { return whatsapp_contact_options_untraced(prefix); }, prefix);
}

bool _wait_until(const std::function<bool()>& test, double timeout, double gap) {
  double end = _now() + timeout;
  while (_now() < end) {
    try {
      if (test()) return true;
    } catch (const std::exception&) {
      // A read that failed counts as not yet.
    }
    pc::_sleep(gap);
  }
  return false;
}

std::string _chat_header_name() {
  std::vector<screen::Item> items = screen::read("pc", "", "WhatsApp");
  const screen::Item* anchor = nullptr;
  for (const screen::Item& it : items)
    if (text::lower(text::strip(it.text)) == "profile details") {
      anchor = &it;
      break;
    }
  if (!anchor) return "";
  int limit = _left_pane_limit();
  std::vector<screen::Item> row;
  for (const screen::Item& it : items) {
    std::string t = text::strip(it.text);
    if (std::abs(it.y - anchor->y) > ROW_GAP || it.x <= limit || it.x <= anchor->x || t.empty()) continue;
    if (std::find(HEADER_LABELS.begin(), HEADER_LABELS.end(), text::lower(t)) != HEADER_LABELS.end()) continue;
    row.push_back(it);
  }
  if (row.empty()) return "";
  std::stable_sort(row.begin(), row.end(), [](const screen::Item& a, const screen::Item& b) { return a.x < b.x; });
  return text::strip(row.front().text, " :.");
}

std::string open_chat_name() {
  blind_flag = true;
  try {
    std::optional<screen::Item> box = screen::find("Type a message", "pc", "", "WhatsApp", std::nullopt, false);
    if (box) {
      blind_flag = false;
      if (auto m = COMPOSE_RE().search(text::strip(box->text))) return text::strip(m->group(1), " :.");
      return _chat_header_name();
    }
    if (!screen::blind()) {
      blind_flag = false;
      return "";
    }
  } catch (const std::exception& e) {
    print::tagged("open_chat_name uia", print::describe(e), 120);
  }
  std::string h = text::strip(vision::read_text(VISION_HEADER));
  blind_flag = vision::blind();
  return text::lower(h) == "none" ? "" : h;
}

bool chat_blind() { return blind_flag; }

}  // namespace whatsapp_pc
