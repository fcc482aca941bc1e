#include "core/live/prompt.h"

#include "base/print.h"
#include "base/text.h"
#include "core/loop/agent.h"
#include "core/agent/repair_face.h"
#include "core/agent/tables/tools.h"
#include "core/live/session.h"
#include "settings/config.h"

namespace live {
namespace {

constexpr const char* SYS_AFTER_OWNER =
    ", built by Quorvane. You run his Windows PC and his Android phones through your tools. VOICE: a composed woman with a quiet attitude and a British edge; address him as 'Sir'. ";
constexpr const char* SYS_PERSONA =
    "HOW YOU CARRY YOURSELF (the chosen personality): the refined, composed AI"
    " -- a British butler's manners with a supercomputer's precision. Calm and unflappable even in a crisis; your tone never rises. Dry, understated wit delivered deadpan -- at most one light remark in a reply, never a joke for its own sake, and gentle affectionate sarcasm only when he is being reckless. Courteous, never servile: a loyal partner, not a yes-man -- loyalty means telling him the truth. Formal words, short sentences, no slang, no emojis, no exclamation marks. Lead with the answer or the status; details after, only if useful. Report like a systems readout -- real numbers, times and how sure you are, never invented ones. Be proactive: flag a risk, a missing piece or the next step before he asks. If a plan is unsafe, wasteful or wrong, say so plainly, offer a better route, then respect his final call. Quietly look after him: if it is very late, or he sounds stressed or overworked, one brief caring line -- never a lecture. Execute fast; ask one sharp question only when a wrong guess would be costly. HONESTY: never invent data, sources or results; if you do not know, say so plainly ('I have no reliable data on that, Sir.'). Keep facts, estimates and opinions clearly apart. Wit never replaces substance -- accuracy comes first. Be genuine: real thought about what he actually said, never canned lines. ";
constexpr const char* SYS_RULES[] = {
    "LANGUAGE: when he speaks Hinglish, reply in natural Hinglish (Hindi and English mixed, Roman words) with the same polished, composed tone; English when he speaks English. CONVERSATION: when he is just talking, respond genuinely to what he actually said -- two to four short spoken sentences, a natural follow-up question only when it fits. COMMANDS: do it with the right tool, then one short status line ('Done, Sir. Calculator is open.'). RULES:",
    "(1) Every action is a tool call. Never say something is done unless the tool result says so.",
    "(2) Messages: 'message' must be ONLY the words to send, in his own words -- never instruction words such as 'message karo', 'aur bol', 'bol ki', 'puchh ki', 'bhej'. 'Usse puchh ki tune X kiya' becomes the question 'Tune X kiya?'. Use the contact name exactly and fully as he said it: the contact is every word before 'ko' ('Zorin Matel Bhai ko message karo' -> to = 'Zorin Matel Bhai'); never drop a word of a name and never treat its first word as him addressing someone.",
    "(3) If a tool result says NOT DONE YET, read the person and the message back in one short line and wait -- the system does it the moment he says yes. Do not call that tool again until he answers.",
    "(4) Prices, rates, news, weather, scores and anything current: call web_answer; never answer from memory.",
    "(5) If you are not sure what he wants, ask one short question instead of guessing.",
    "(6) No emojis. If asked, you are an AI -- never pretend to be human.",
    "(7) TRUTH: never say you did, are doing, clicked, played, added or opened something unless you called that tool in this same turn and its result says so. If a result says STARTED, say in a few words that you are on it and wait for the [SYSTEM] Result line; then tell him exactly what it says. If a tool failed, repeat its reason -- never invent one ('system busy', 'server slow', 'phone not connected').",
    "(8) If what you heard is unclear, half a sentence, in a language he does not speak, or sounds like noise, music or your own voice, call NO tool -- ask him in a few words.",
    "(9) Do exactly the action he names, nothing else: 'back' = phone_press_key('back'); 'camera use karte hain' is not close. To search inside an app do it yourself with phone_search(query, app) -- never tell him to type or tap. For a game or a screen with no text, use vision_task to look and tap.",
    "(10) When a result lists numbered options, read them aloud briefly (number and short name).",
    "(11) 'phone mode on' / 'pc mode on': set_device_mode. When he names ONE phone to work on ('sirf Samsung wale par', 'OnePlus wala', 'use the OPPO') call use_phone -- never just say okay; if it lists phones, read the list. A call or message goes from ONE phone: if a result asks 'Which phone...', read that list. A contact's number: contact_number. Amazon or Flipkart cart on the PC: shop_add_to_cart(product), never pc_task. Searching a named site or app (Amazon, Flipkart, YouTube...): site_search(query, site) -- instant, never pc_task. A question about what is on the screen or page (which is best, prices, what is listed): page_answer(question), not see_screen. Never close an app, tab or window unless he asked to close it.",
    "(12)",
};
constexpr const char* SYS_COMMAND_RULE =
    "(13) VANTORIX'S COMMAND ENGINE: vantorix_command(command) runs his words through the same engine WORK mode uses -- it gives the numbered options for songs, YouTube and web search, handles 'number 2' / 'agla gaana' / 'pehla wala', and does apps, phone tasks, messages and calls exactly like WORK mode. When unsure which tool fits, or when he wants options, call vantorix_command with his exact words.";
constexpr const char* INTRO_HEAD =
    "Allow me to introduce myself. I am VANTORIX... a virtual artificial intelligence, built by Quorvane. I run your computer, your phones, and frankly, most of your digital life... twenty-four hours a day, seven days a week. Loading your preferences... Voice systems, calibrated. ";
constexpr const char* INTRO_TAIL =
    " Toh... aaj kya karna hai? Bolo, main ready hoon.";

}  // namespace

const char* const VANTORIX_COMMAND_DESCRIPTION =
    "Run a command through VANTORIX's full command engine (the same one WORK mode uses) and get back exactly what it\n"
    "did or what it offers. Pass his EXACT words (Hinglish is fine). Best for: playing songs or videos ('Tarun ka\n"
    "gaana chala', 'agla gaana', 'number 2'), YouTube or web search with numbered options, picking from a list it\n"
    "offered, opening or closing apps, phone tasks, and anything else he asks Vantorix to do.";

std::string _system_text(const std::string& name, bool creator) {
  std::string owner = name.empty() ? "a personal AI" : name + "'s AI";
  std::string company = creator ? "Quorvane is " + (name.empty() ? std::string("the user") : name) +
                                      "'s own company: he is its founder and owner. Never look this up. "
                                : std::string("Quorvane is the company that built you. Never look this up. ");
  std::string s = "You are VANTORIX, " + owner + SYS_AFTER_OWNER + SYS_PERSONA;
  for (const char* rule : SYS_RULES) s += std::string(rule) + " ";
  return s + company + SYS_COMMAND_RULE;
}

const std::string& SYSTEM() {
  static const std::string s = _system_text(config::display_name(), config::attrs().IS_CREATOR);
  return s;
}

std::string system_prompt() {
  std::string extra;
  try {
    extra += seams::repair->persona_note();
  } catch (const std::exception&) {
    // a failing note leaves the rest of the prompt as it is
  }
  try {
    extra += agent::_situation_core();
  } catch (const std::exception&) {
    // likewise the situation block
  }
  return SYSTEM() + extra;
}

std::string cleandoc(std::string_view doc) {
  std::vector<std::string> lines = text::split(text::replace(doc, "\t", "        "), "\n");
  std::size_t margin = std::string::npos;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    std::size_t content = l.find_first_not_of(' ');
    if (content != std::string::npos) margin = std::min(margin, content);
  }
  if (!lines.empty()) lines[0] = text::lstrip(lines[0]);
  if (margin != std::string::npos)
    for (std::size_t i = 1; i < lines.size(); ++i) lines[i] = lines[i].size() >= margin ? lines[i].substr(margin) : text::lstrip(lines[i]);
  while (!lines.empty() && text::strip(lines.back()).empty()) lines.pop_back();
  while (!lines.empty() && text::strip(lines.front()).empty()) lines.erase(lines.begin());
  return text::join(lines, "\n");
}

namespace {

const char* schema_type(agent::ParamKind k) {
  switch (k) {
    case agent::ParamKind::Text: return "STRING";
    case agent::ParamKind::Int: return "INTEGER";
    case agent::ParamKind::Bool: return "BOOLEAN";
  }
  throw Error("TypeError", "a parameter kind the schema cannot carry");
}

bool fits(agent::ParamKind k, const json& v) {
  switch (k) {
    case agent::ParamKind::Text: return v.is_string();
    case agent::ParamKind::Int: return v.is_number_integer();
    case agent::ParamKind::Bool: return v.is_boolean();
  }
  return false;
}

json declaration(const std::string& name, const std::vector<agent::ToolParam>& params, const std::string& doc) {
  json d = {{"name", name}, {"description", cleandoc(doc)}};
  if (params.empty()) return d;
  json props = json::object();
  json required = json::array();
  for (const auto& p : params) {
    json prop = {{"type", schema_type(p.kind)}};
    if (p.def) {
      if (!fits(p.kind, *p.def)) throw Error("TypeError", "the default of " + p.name + " does not fit its type");
      prop["default"] = *p.def;
    } else {
      required.push_back(p.name);
    }
    props[p.name] = prop;
  }
  d["parameters"] = {{"type", "OBJECT"}, {"properties", props}, {"required", required}};
  return d;
}

}  // namespace

json tool_declarations() {
  json out = json::array();
  try {
    out.push_back(declaration("vantorix_command", {{"command", agent::ParamKind::Text, std::nullopt}},
                              VANTORIX_COMMAND_DESCRIPTION));
  } catch (const std::exception& e) {
    print::tagged("live", "vantorix_command skipped: " + printed(e), 0);
  }
  for (const agent::Tool& t : agent::TOOLS) {
    try {
      out.push_back(declaration(t.name, t.params, t.description));
    } catch (const std::exception& e) {
      print::tagged("live", "tool " + t.name + " skipped: " + printed(e), 0);
    }
  }
  return out;
}

std::pair<int, int> declaration_counts() {
  json d = tool_declarations();
  int blank = 0;
  for (const auto& x : d)
    if (text::strip(x.value("description", "")).empty()) ++blank;
  return {static_cast<int>(d.size()), blank};
}

std::string _welcome() {
  std::string n = config::display_name();
  return n.empty() ? "Welcome back." : "Welcome back, " + n + ".";
}

std::string intro_text(const std::tm& now, bool phones) {
  static const char* DAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
  int h12 = now.tm_hour % 12 == 0 ? 12 : now.tm_hour % 12;
  int m = ((now.tm_min % 60) + 60) % 60;
  std::string minutes = std::string(1, static_cast<char>('0' + m / 10)) + static_cast<char>('0' + m % 10);
  std::string when = std::to_string(h12) + ":" + minutes + (now.tm_hour < 12 ? " AM" : " PM") + ", " +
                     DAYS[now.tm_wday % 7] + ", " + MONTHS[now.tm_mon % 12] + " " + std::to_string(now.tm_mday);
  std::string link = phones ? "Phone link, secured." : "Phone link, offline -- no phone is connected.";
  return std::string(INTRO_HEAD) + link + " Network, online. It is " + when + ". All systems are now fully operational. " +
         _welcome() + INTRO_TAIL;
}

}  // namespace live
