#pragma once
// A recording stand-in for everything the router calls: every slot beside the grammar and every
// TOOLS entry the rules run are replaced by recorders that log the call and answer from a
// script, the between-turn records start fresh, and the clock is the test's own. The destructor
// puts every stand-in back.
//
//     router::testing::RouterEnv env;
//     env.script["open_website"] = [](auto&) { return "Opened youtube."; };
//     env.say("youtube kholo");                       // through router::_fast_route
//     EXPECT_EQ(env.acts, (Calls{"open_website(site=youtube)"}));
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/agent/agents_face.h"
#include "core/agent/app_control_face.h"
#include "core/agent/calling_face.h"
#include "core/agent/chat_apps_face.h"
#include "core/agent/devices_face.h"
#include "core/agent/find_face.h"
#include "core/agent/frame.h"
#include "core/agent/text_types.h"
#include "core/agent/messaging_face.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/repair_face.h"
#include "core/agent/search_face.h"
#include "core/agent/sites_face.h"
#include "core/agent/speech_face.h"
#include "core/agent/smart_home_face.h"
#include "core/agent/tables/tools.h"
#include "core/agent/web_face.h"
#include "core/agent/testing/fakes.h"
#include "core/pc/pc.h"
#include "core/router/router.h"

namespace router::testing {

using Calls = std::vector<std::string>;
// A scripted answer: the call's arguments -> the answer (null: decline, nothing, false).
using Answer = std::function<json(const std::vector<json>& args)>;

// The TOOLS entries the router runs.
inline const std::vector<std::string>& ROUTER_TOOLS() {
  static const std::vector<std::string> names = {
      "screen_record", "next_song",     "close_youtube",   "scroll_page",    "close_app",      "call_anyone",
      "click_on_screen", "phone_type_text", "phone_press_key", "pc_press",     "open_website",   "phone_choose",
      "close_all_tabs", "close_dialog",  "phone_open_app",  "pc_open_app",    "send_reply",     "youtube_pick",
      "youtube_play",  "youtube_options", "phone_close_app", "phone_search",
      "stop_music",    "write_document", "build_website",   "update_website", "contact_exists", "find_in_app",
      "page_answer",   "ai_call",       "web_answer",      "pc_task",        "vision_task",    "see_screen",
      "phone_inventory", "phone_count", "ai_reply",        "contact_pick",   "save_contact_number",
      "send_to_open_chat", "whatsapp_call", "whatsapp_message", "whatsapp_clear_search", "open_chat_with",
      "check_contact_messages", "check_messages",
  };
  return names;
}

class RouterEnv {
 public:
  Calls calls;  // every call, in order
  Calls acts;   // the calls that act or route (queries and parsers left out)
  std::map<std::string, Answer> script;
  double clock = 1'000'000.0;
  std::shared_ptr<agent::testing::FakeDevices> devices = std::make_shared<agent::testing::FakeDevices>();
  std::shared_ptr<agent::ChoicesInMemory> offer = std::make_shared<agent::ChoicesInMemory>();
  std::shared_ptr<agent::BookInMemory> book = std::make_shared<agent::BookInMemory>();
  // The faces the router calls, each a copy the recorders fill; the program's come back after.
  seams::Scoped<seams::AppControl> app_control_face{seams::app_control};
  seams::Scoped<seams::Calling> calling_face{seams::calling};
  seams::Scoped<seams::ChatApps> chat_apps_face{seams::chat_apps};
  seams::Scoped<seams::Messaging> messaging_face{seams::messaging};
  seams::Scoped<seams::ScreenAgents> screen_agents_face{seams::screen_agents};
  seams::Scoped<seams::Sites> sites_face{seams::sites};
  seams::Scoped<seams::FindSkill> find_face{seams::find_skill};
  seams::Scoped<seams::DeviceTools> device_tools_face{seams::device_tools};
  seams::Scoped<seams::SmartHome> smart_home_face{seams::smart_home};
  seams::Scoped<seams::WebSkill> web_face{seams::web};
  seams::Scoped<seams::SearchSkill> search_face{seams::search};
  seams::Scoped<seams::Repair> repair_face{seams::repair};
  seams::Scoped<seams::Speech> speech_face{seams::speech};
  seams::Scoped<seams::PhoneApps> phone_apps_face{seams::phone_apps};
  seams::Scoped<seams::PhoneMode> phone_mode_face{seams::phone_mode};

  RouterEnv() {
    reset_records();
    agent::NOW_FN = [this] { return clock; };
    agent::SEND_WAIT = 0.0;
    agent::set_devices(devices);
    agent::set_choices(offer);
    agent::set_contacts(book);
    for (const std::string& name : ROUTER_TOOLS())
      agent::TOOLS.bind(name, [this, name](const json& args) {
        std::string line = name + "(";
        bool first = true;
        for (auto it = args.begin(); it != args.end(); ++it) {
          line += (first ? "" : ", ") + it.key() + "=" + show(it.value());
          first = false;
        }
        log(line + ")", name);
        json out = answer_for(name, {args});
        return out.is_string() ? out.get<std::string>() : name + " done.";
      });
    fake(screen_agents_face->pending, "vision_agent.pending");
    fake(screen_agents_face->pending_kind, "vision_agent.pending_kind");
    fake(screen_agents_face->cancel, "vision_agent.cancel");
    fake(screen_agents_face->resume, "vision_agent.resume");
    fake(phone_mode_face->route_on_phone, "_route_on_phone");
    fake(phone_mode_face->scroll_or_type, "_phone_scroll_or_type");
    fake(phone_mode_face->call_or_search, "_phone_call_or_search");
    fake(repair_face->scroll_direction, "_scroll_direction");
    fake(phone_mode_face->parse_search, "_parse_phone_search");
    fake(phone_apps_face->phone_app_missing, "_phone_app_missing");
    fake(phone_apps_face->learn_app, "_learn_app");
    fake(app_control_face->site_key, "_site_key");
    fake(calling_face->parse_video_call, "_parse_video_call");
    fake(device_tools_face->pc_close_target, "_pc_close_target");
    fake(device_tools_face->click_on_screen, "click_on_screen");
    fake(search_face->front_site, "_front_site");
    fake(search_face->recent_site, "_recent_site");
    fake(search_face->pc_site_search, "_pc_site_search");
    fake(search_face->phone_open_result, "_phone_open_result");
    fake(search_face->phone_search_here, "_phone_search_here");
    fake(chat_apps_face->phone_message_in_app, "_phone_message_in_app");
    fake(repair_face->all_gibberish, "_all_gibberish");
    fake(pc::OPEN_IN_BROWSER_FN, "open_in_browser");
    fake(pc::OPEN_IN_CHROME_FN, "open_in_chrome");
    // An address opens unless a test says the browser did not start.
    answer("open_in_browser", true);
    answer("open_in_chrome", true);
    fake(pc::LOOKS_LIKE_APP_FN, "looks_like_app");
    fake(speech_face->voices_handle, "_voices_handle");
    fake(speech_face->persona_command, "_persona_command");
    fake(repair_face->lang_command, "_lang_command");
    fake(smart_home_face->handle, "home.handle");
    fake(web_face->parse_write_request, "_parse_write_request");
    fake(web_face->open_link_command, "_open_link_command");
    fake(web_face->web_followup, "_web_followup");
    fake(web_face->web_question, "_web_question");
    fake(web_face->web_answer_q, "_web_answer_q");
    fake(web_face->web_note, "_web_note");
    fake(sites_face->site_command, "_site_command");
    fake(find_face->contact_ask, "_contact_ask");
    fake(find_face->find_app, "_find_app");
    fake(find_face->find_question, "_find_question");
    fake(calling_face->parse_ai_call, "_parse_ai_call");
    fake(calling_face->pending_call_answer, "_pending_call_answer");
    fake(calling_face->pending_msg_answer, "_pending_msg_answer");
    fake(calling_face->pending_other_name, "_pending_other_name");
    fake(calling_face->message_is_name, "_message_is_name");
    fake(messaging_face->send_to, "send_to");
    fake(app_control_face->in_chat_context, "_in_chat_context");
    fake(app_control_face->in_whatsapp_context, "_in_whatsapp_context");
    fake(phone_mode_face->try_learned, "_try_learned");
    fake(app_control_face->phone_target, "_phone_target");
    fake(app_control_face->phone_type_text, "phone_type_text");
    calling_face->phone_contacts = [this](bool fresh) {
      log(std::string("phone_contacts(") + (fresh ? "true" : "false") + ")", "phone_contacts");
      seams::PhoneContactRows out;
      for (const json& row : answer_for("phone_contacts", {fresh}))
        if (row.is_array() && row.size() == 2) out.emplace_back(row[0].get<std::string>(), row[1].get<std::string>());
      return out;
    };
  }

  ~RouterEnv() {
    for (const std::string& name : ROUTER_TOOLS()) agent::TOOLS.unbind(name);
    pc::OPEN_IN_BROWSER_FN = nullptr;
    pc::OPEN_IN_CHROME_FN = nullptr;
    pc::LOOKS_LIKE_APP_FN = nullptr;
    agent::set_devices(nullptr);
    agent::set_choices(nullptr);
    agent::set_contacts(nullptr);
    agent::NOW_FN = nullptr;
    agent::SEND_WAIT = 1.0;
    reset_records();
  }

  RouterEnv(const RouterEnv&) = delete;
  RouterEnv& operator=(const RouterEnv&) = delete;

  // One turn through the router's entry; the calls of earlier turns are forgotten first.
  Reply say(const std::string& text) {
    calls.clear();
    acts.clear();
    return router::_fast_route(text);
  }

  // A fixed answer for a slot or tool.
  void answer(const std::string& name, json value) {
    script[name] = [value](const std::vector<json>&) { return value; };
  }

  // Puts a numbered offer up, made `age` seconds ago.
  void offer_rows(std::string kind, json labels, json data, double age = 0.0) {
    offer->set(agent::ChoicePending{std::move(kind), std::move(labels), std::move(data), clock - age});
  }

  // Every record the router reads, LISTS and the turn record back at their start values.
  static void reset_records() {
    for (agent::Record* r : {&agent::_current, &agent::_last_app, &agent::_last_contact, &agent::_pending_contact,
                             &agent::_number_confirm, &agent::_pending_call, &agent::_pending_recipe,
                             &agent::_pending_msg, &agent::_search_focus, &agent::_last_site, &agent::_last_yt,
                             &agent::_last_web, &agent::_pending_send, &agent::_pending_confirm, &agent::_ask_dev,
                             &agent::_turn})
      r->reset();
    agent::_current.update(
        json{{"text", ""}, {"question", false}, {"tool_ran", false}, {"confirmed_name", nullptr}, {"live", false}});
    agent::_after_phone_pick.reset();
    router::LISTS.clear();
  }

 private:
  static std::string show(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }
  static json to_json(const std::string& s) { return s; }
  static json to_json(bool b) { return b; }
  static json to_json(double d) { return d; }
  static json to_json(const json& j) { return j; }

  void log(const std::string& line, const std::string& name) {
    static const std::set<std::string> quiet = {
        "vision_agent.pending", "vision_agent.pending_kind", "_all_gibberish",     "looks_like_app",
        "_front_site",          "_recent_site",              "_site_key",          "_parse_video_call",
        "_parse_phone_search",  "_scroll_direction",         "_pc_close_target",    "_parse_write_request",
        "_web_followup",        "_web_question",             "_site_command",       "_contact_ask",
        "_find_app",            "_find_question",            "_parse_ai_call",      "_message_is_name",
        "_in_chat_context",     "_in_whatsapp_context",      "_phone_target",       "phone_contacts",
    };
    // Handlers asked on every turn count as acting only when they took the utterance.
    static const std::set<std::string> quiet_unless_taken = {
        "_voices_handle",      "_persona_command",    "_lang_command",       "home.handle",  "_open_link_command",
        "_pending_call_answer", "_pending_msg_answer", "_pending_other_name", "_try_learned",
    };
    calls.push_back(line);
    if (!quiet.count(name) && !quiet_unless_taken.count(name)) acts.push_back(line);
  }
  void taken(const std::string& line, const std::string& name, const json& out) {
    static const std::set<std::string> handlers = {
        "_voices_handle",      "_persona_command",    "_lang_command",       "home.handle",  "_open_link_command",
        "_pending_call_answer", "_pending_msg_answer", "_pending_other_name", "_try_learned",
    };
    if (handlers.count(name) && out.is_string() && !out.get<std::string>().empty()) acts.push_back(line);
  }

  json answer_for(const std::string& name, const std::vector<json>& args) {
    auto it = script.find(name);
    return it == script.end() ? json(nullptr) : it->second(args);
  }

  template <class R>
  static R convert(const json& out, const std::string& name);

  // A recorder of one slot: logs the call and answers from the script.
  template <class R, class... A>
  std::function<R(A...)> recorder(std::string name) {
    return [this, name](A... a) -> R {
      std::vector<json> args{to_json(a)...};
      std::string line = name + "(";
      for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + show(args[i]);
      log(line + ")", name);
      json out = answer_for(name, args);
      taken(line + ")", name, out);
      if constexpr (!std::is_void_v<R>) return convert<R>(out, name);
    };
  }
  template <class R, class... A>
  void fake(seams::Slot<R(A...)>& slot, std::string name) {
    slot = recorder<R, A...>(std::move(name));
  }
  template <class R, class... A>
  void fake(std::function<R(A...)>& seam, std::string name) {
    seam = recorder<R, A...>(std::move(name));
  }
};

template <>
inline bool RouterEnv::convert<bool>(const json& out, const std::string&) {
  return out.is_boolean() && out.get<bool>();
}
template <>
inline agent::MaybeText RouterEnv::convert<agent::MaybeText>(const json& out, const std::string&) {
  if (out.is_string()) return out.get<std::string>();
  return std::nullopt;
}
template <>
inline std::string RouterEnv::convert<std::string>(const json& out, const std::string& name) {
  if (out.is_string()) return out.get<std::string>();
  return name == "_message_is_name" ? "" : name + " done.";
}
template <>
inline std::optional<json> RouterEnv::convert<std::optional<json>>(const json& out, const std::string&) {
  if (out.is_null()) return std::nullopt;
  return out;
}
template <>
inline json RouterEnv::convert<json>(const json& out, const std::string&) {
  return out;
}
template <>
inline std::pair<bool, int> RouterEnv::convert<std::pair<bool, int>>(const json& out, const std::string&) {
  if (out.is_array() && out.size() == 2) return {out[0].get<bool>(), out[1].get<int>()};
  return {false, 0};
}
// An action's outcome is scripted as [done, sentence]; unscripted, it went through.
template <>
inline agent::Done RouterEnv::convert<agent::Done>(const json& out, const std::string& name) {
  if (out.is_array() && out.size() == 2 && out[0].is_boolean() && out[1].is_string())
    return {out[0].get<bool>(), out[1].get<std::string>()};
  return {true, name + " done."};
}
template <>
inline seams::MaybePair RouterEnv::convert<seams::MaybePair>(const json& out, const std::string&) {
  seams::MaybePair p;
  if (out.is_array() && out.size() == 2) {
    if (out[0].is_string()) p.first = out[0].get<std::string>();
    if (out[1].is_string()) p.second = out[1].get<std::string>();
  }
  return p;
}

}  // namespace router::testing
