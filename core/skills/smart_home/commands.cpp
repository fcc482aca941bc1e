/*
 * Turns a sentence in English or romanised Hindi into a smart home action and a reply. handle()
 * first lets a waiting door question take a yes or no; after that parse() reads kind, action,
 * percent and colour, _pick() chooses the devices and _do() runs on each of them. An "open" stops
 * short of that: it is stored as the pending record and runs only when a later call brings a yes
 * in time. An empty optional from handle() means no home command was found, while a failing device
 * is reported in the reply text.
 */
#include <chrono>
#include <set>

#include <fmt/printf.h>

#include "base/regex.h"
#include "base/text.h"
#include "core/skills/smart_home/smarthome.h"

namespace smarthome {

// The first entry whose word appears wins, whatever the order in the sentence: "blue and red
// light" gives red, because red stands higher here.
const std::vector<std::pair<const char*, Rgb>> COLORS{
    {"red", {255, 0, 0}},        {"laal", {255, 0, 0}},       {"lal", {255, 0, 0}},
    {"blue", {0, 70, 255}},      {"neela", {0, 70, 255}},     {"nila", {0, 70, 255}},
    {"green", {0, 200, 60}},     {"hara", {0, 200, 60}},      {"yellow", {255, 200, 0}},
    {"peela", {255, 200, 0}},    {"pila", {255, 200, 0}},     {"purple", {150, 0, 255}},
    {"baingani", {150, 0, 255}}, {"pink", {255, 60, 160}},    {"gulabi", {255, 60, 160}},
    {"orange", {255, 110, 0}},   {"narangi", {255, 110, 0}},  {"white", {255, 255, 255}},
    {"safed", {255, 255, 255}},
};

namespace {

// Seconds a door question stays open, compared with a strict less-than: a yes after 59 still opens
// the door, one after 60 does not.
constexpr double CONFIRM_LIFE = 60.0;

// Held for a single read or write of pending_rec. pending() hands out a copy, so no caller keeps a
// reference into the record.
std::mutex pending_mu;
Pending pending_rec;

// The group around the joined alternatives makes both word boundaries apply to each of them, not
// just to the first and the last.
std::string any_device() {
  std::string alts;
  for (const auto& [kind, words] : KIND_WORDS) {
    if (!alts.empty()) alts += '|';
    alts += words;
  }
  return R"(\b(?:)" + alts + R"()\b)";
}

const re::Pattern& ANY_DEVICE_RE() {
  static const re::Pattern p(any_device(), re::I);
  return p;
}
const re::Pattern& NOT_HOME_RE() {
  // One of these words refuses the sentence even if a device is named too, so "switch off the
  // screen light" is left alone.
  static const re::Pattern p(
    R"(\b(?:mode|theme|youtube|video|gaana|gana|song|movie|netflix|phone|mobile|screen|pc|computer|laptop|window|tab|voice|awaaz|account|chrome|whatsapp|message|call|keyboard|website|app)\b)",
    re::I);
  return p;
}
const re::Pattern& ON_RE() {
  static const re::Pattern p(R"(\b(?:on|chalu|chaalu|jala\w*|chala\w*|start|switch\s*on|turn\s*on)\b)", re::I);
  return p;
}
const re::Pattern& OFF_RE() {
  static const re::Pattern p(R"(\b(?:off|band|bandh|bujha\w*|stop|switch\s*off|turn\s*off)\b)", re::I);
  return p;
}
const re::Pattern& OPEN_RE() {
  static const re::Pattern p(R"(\b(?:khol\w*|open|unlock)\b)", re::I);
  return p;
}
const re::Pattern& CLOSE_RE() {
  // A bare "lock" does not match: "lock it" and "lock karo" close a door, "lock the door" yields
  // no command.
  static const re::Pattern p(R"(\b(?:band|bandh|close|lock\s*kar\w*|lock\s*karo|lock\s*it|lagao|laga\s*do)\b)", re::I);
  return p;
}
const re::Pattern& PCT_RE() {
  // At most three digits from a word boundary on, so "1000%" does not match at all and
  // digits_value() cannot overflow an int.
  static const re::Pattern p(R"(\b(\d{1,3})\s*(?:%|percent|pratishat|par\s*sent))", re::I);
  return p;
}
const re::Pattern& DIM_RE() {
  static const re::Pattern p(R"(\b(?:dim|halki|halka|kam\s+(?:kar|karo)|dheemi|dheema)\b)", re::I);
  return p;
}
const re::Pattern& FULL_RE() {
  static const re::Pattern p(R"(\b(?:full|poori|puri|tez|bright|zyada)\b)", re::I);
  return p;
}
const re::Pattern& YES_RE() {
  // Anchored at both ends, so the answer must be the whole sentence: "OK sir." passes, "yes
  // please" does not. A yes inside a longer sentence cannot open a door.
  static const re::Pattern p(
    R"(^\W*(?:haan|han|ha|hanji|yes|yeah|ok|okay|kholo|khol\s*do|open\s*it|sure|kar\s*do)\W*(?:sir|ji)?\W*$)", re::I);
  return p;
}
const re::Pattern& NO_RE() {
  static const re::Pattern p(R"(^\W*(?:nahi|nahin|na|no|mat|cancel|rehne\s*do|ruko)\W*(?:sir|ji)?\W*$)", re::I);
  return p;
}
const re::Pattern& ALL_RE() {
  static const re::Pattern p(R"(\b(?:sab|saari|sari|saare|sare|all|every)\b)");
  return p;
}
const re::Pattern& TOKEN_RE() {
  static const re::Pattern p("[a-z0-9]+");
  return p;
}
const re::Pattern& LETTERS_RE() {
  static const re::Pattern p("[a-z]+");
  return p;
}

// words goes into the pattern as a regex fragment, not as plain text, and t must already be lower
// case.
bool kind_test(const char* words, const std::string& t) {
  return re::compile(std::string(R"(\b(?:)") + words + R"()\b)").search(t).has_value();
}

std::set<std::string> tokens(const re::Pattern& p, const std::string& s) {
  std::vector<std::string> all = p.findall(s);
  return {all.begin(), all.end()};
}

// Letter runs taken from the kind patterns. _pick() ignores them in device names; otherwise "light
// on" would pick "hall light" by the shared "light" instead of asking which one is meant.
const std::set<std::string>& kind_letters() {
  static const std::set<std::string> letters = [] {
    std::string joined;
    // The space keeps the last word of one kind from fusing with the first word of the next.
    for (const auto& [kind, words] : KIND_WORDS) joined += std::string(joined.empty() ? "" : " ") + words;
    return tokens(LETTERS_RE(), joined);
  }();
  return letters;
}

// Python's int() of a run of one to three digits of any script.
int digits_value(const std::string& s) {
  int v = 0;
  for (char32_t c : text::to_u32(s)) {
    // Decimal digits of every script come in runs of ten from their zero.
    char32_t zero = c;
    while (zero > 0 && c - zero < 9 && text::isdecimal(zero - 1)) --zero;
    // For "४०", ४ lies four places above its zero, so v becomes 4; the second digit is its own
    // zero and gives 4 * 10 + 0 = 40.
    v = v * 10 + static_cast<int>(c - zero);
  }
  return v;
}

void clear_pending() { set_pending(Pending{}); }

std::string kind_spoken(const std::string& kind) {
  if (kind == "light") return "light";
  if (kind == "switch") return "switch";
  if (kind == "lock") return "door lock";
  return "device";
}

}  // namespace

Pending pending() {
  std::lock_guard<std::mutex> hold(pending_mu);
  return pending_rec;
}

void set_pending(Pending p) {
  std::lock_guard<std::mutex> hold(pending_mu);
  pending_rec = std::move(p);
}

std::optional<Command> parse(const std::optional<std::string>& text_in) {
  std::string t = text::lower(text::strip(text_in.value_or("")));
  if (t.empty() || !ANY_DEVICE_RE().search(t) || NOT_HOME_RE().search(t)) return std::nullopt;
  Command c;
  // The order of KIND_WORDS settles a sentence that names two kinds: "turn on the light and the
  // fan" becomes a light command.
  for (const auto& [kind, words] : KIND_WORDS) {
    if (kind_test(words, t)) {
      c.kind = kind;
      break;
    }
  }
  if (c.kind.empty()) return std::nullopt;
  // A stated number beats the vague words, so "light 40% dim" gives 40, not 30. "Full" counts for
  // lights only: "fan full" gets no percent and, having no on or off word either, ends as no
  // command.
  if (auto m = PCT_RE().search(t)) c.pct = digits_value(m->group(1));
  else if (DIM_RE().search(t)) c.pct = 30;
  else if (FULL_RE().search(t) && c.kind == "light") c.pct = 100;
  for (const auto& [word, rgb] : COLORS) {
    if (re::compile(std::string(R"(\b)") + word + R"(\b)").search(t)) {
      c.rgb = rgb;
      break;
    }
  }
  // The same word reads differently by kind: "band" closes a door but switches a fan off. A
  // percent cannot replace a door's verb, so "door 50 percent" is refused.
  if (c.kind == "lock") {
    if (OPEN_RE().search(t)) c.action = "open";
    else if (CLOSE_RE().search(t)) c.action = "close";
    else return std::nullopt;
  } else {
    // Off is tested first and wins if both appear. A percent or colour alone means on; its
    // presence is what counts, so 0 percent qualifies too.
    if (OFF_RE().search(t)) c.action = "off";
    else if (ON_RE().search(t) || OPEN_RE().search(t) || c.pct || c.rgb) c.action = "on";
    else return std::nullopt;
  }
  c.words = t;
  c.all = ALL_RE().search(t).has_value();
  return c;
}

// Returns devices or a question, never both. Names are tried before kinds, and a name match may
// cross between lights and switches: "hall" finds a hall light and a hall fan.
std::pair<std::vector<json>, std::string> _pick(const Command& cmd, const std::vector<json>& devs) {
  std::set<std::string> words = tokens(TOKEN_RE(), cmd.words);
  std::vector<json> named;
  for (const json& d : devs) {
    // A lock answers only to lock commands, whatever its name shares with a light's command.
    if ((field(d, "kind") == "lock") != (cmd.kind == "lock")) continue;
    for (const std::string& tok : tokens(TOKEN_RE(), text::lower(field(d, "name")))) {
      if (!kind_letters().count(tok) && words.count(tok)) {
        named.push_back(d);
        break;
      }
    }
  }
  if (!named.empty()) return {named, ""};
  std::vector<json> same;
  for (const json& d : devs) {
    if (field(d, "kind") == cmd.kind) same.push_back(d);
  }
  // A single device needs no question, and an "all" word takes the whole kind. An empty list
  // leaves here too, and handle() then says that nothing of the kind is set up.
  if (same.size() <= 1 || cmd.all) return {same, ""};
  std::vector<std::string> names;
  for (std::size_t i = 0; i < same.size() && i < 4; ++i) names.push_back(field(same[i], "name"));
  return {{}, fmt::sprintf("Which one, sir -- %s?", text::join(names, " or "))};
}

std::optional<std::string> handle(const std::optional<std::string>& text_in) {
  std::string t = text::strip(text_in.value_or(""));
  Pending p = pending();
  if (!p.name.empty() && NOW_FN() - p.at < CONFIRM_LIFE) {
    if (YES_RE().search(t)) {
      // Cleared before the device is called, so a failed opening cannot be repeated by a second
      // yes.
      clear_pending();
      std::optional<json> dev;
      for (const json& d : devices()) {
        // Looked up again by exact name, because the book may have changed since the question was
        // asked.
        if (field(d, "name") == p.name) {
          dev = d;
          break;
        }
      }
      if (!dev) return "That device is gone, sir.";
      try {
        _do(*dev, "open");
        return _label("open", *dev, std::nullopt, std::nullopt);
      } catch (const std::exception& e) {
        return fmt::sprintf("I could not open the %s, sir -- %s.", field(*dev, "name"), text::cut(e.what(), 80));
      }
    }
    if (NO_RE().search(t)) {
      clear_pending();
      return "Okay, sir -- I did not open it.";
    }
  }
  // A sentence that is neither yes nor no arrives here with the question still waiting, so a later
  // yes can answer it.
  auto cmd = parse(t);
  if (!cmd) return std::nullopt;
  std::vector<json> devs = devices();
  if (devs.empty()) {
    return "No smart devices are set up yet, sir. Open SMART HOME in the sidebar: FIND WIZ BULBS finds WiZ "
           "bulbs, or add your door/fan relay there.";
  }
  auto [pick, ask] = _pick(*cmd, devs);
  if (!ask.empty()) return ask;
  if (pick.empty()) {
    return fmt::sprintf("I have no %s set up, sir. Add it in SMART HOME in the sidebar.", kind_spoken(cmd->kind));
  }
  // Nothing is opened yet. The question names the first picked door and replaces any earlier one.
  if (cmd->action == "open") {
    std::string name = field(pick.front(), "name");
    set_pending(Pending{name, "open", NOW_FN()});
    return fmt::sprintf("Open the %s, sir? Say yes or no.", name);
  }
  std::vector<json> done;
  std::vector<std::string> fails;
  Given given;
  for (const json& d : pick) {
    try {
      // Overwritten on each pass, which is enough because only the reply for a single device reads
      // it.
      given = _do(d, cmd->action, cmd->pct, cmd->rgb);
      done.push_back(d);
    } catch (const std::exception& e) {
      fails.push_back(fmt::sprintf("%s (%s)", field(d, "name"), text::cut(e.what(), 60)));
    }
  }
  if (fails.empty() && done.size() == 1) return _label(cmd->action, done.front(), given.pct, given.rgb);
  if (fails.empty()) {
    std::string what = cmd->kind == "light" ? "lights" : "devices";
    if (cmd->action == "close") return fmt::sprintf("Done, sir -- %d %s locked.", done.size(), what);
    return fmt::sprintf("Done, sir -- %d %s turned %s.", done.size(), what, cmd->action == "off" ? "off" : "on");
  }
  if (!done.empty()) {
    std::vector<std::string> names;
    for (const json& d : done) names.push_back(field(d, "name"));
    return fmt::sprintf("Done for %s, sir, but not for %s.", text::join(names, ", "), text::join(fails, ", "));
  }
  return fmt::sprintf("I could not reach %s, sir.", text::join(fails, ", "));
}

}  // namespace smarthome
