/*
 * Connects the device functions to the names the agent calls them by. Each tool is a small lambda
 * that takes its text arguments out of the JSON object and returns the function's reply as text.
 * At the end, two functions are also installed in seams::device_tools, where code outside this
 * module can call them without going through the tool table.
 */
#include "core/skills/devices/wire.h"

#include "core/agent/devices_face.h"
#include "core/skills/devices/devices.h"

namespace device_tools {

// The string passed to text_arg is the key the caller must use: youtube_pick called with
// {"choice": "2"} runs youtube_pick("2"). A changed tool name or key breaks callers without a
// compile error.
void wire(wiring::Registry& r) {
  using agent::text_arg;
  r.tool("see_screen", [](const json&) { return see_screen(); });
  // A tool returns text, so just the spoken part of the result is passed on. The face installed
  // below hands out the whole result.
  r.tool("click_on_screen", [](const json& a) { return click_on_screen(text_arg(a, "what")).said; });
  r.tool("youtube_search", [](const json& a) { return youtube_search(text_arg(a, "query")); });
  r.tool("youtube_play", [](const json& a) { return youtube_play(text_arg(a, "query")); });
  r.tool("youtube_options", [](const json& a) { return youtube_options(text_arg(a, "query")); });
  r.tool("youtube_pick", [](const json& a) { return youtube_pick(text_arg(a, "choice")); });
  r.tool("next_song", [](const json&) { return next_song(); });
  r.tool("stop_music", [](const json&) { return stop_music(); });
  r.tool("close_youtube", [](const json&) { return close_youtube(); });
  r.tool("screen_record", [](const json& a) { return screen_record(text_arg(a, "what")); });
  r.tool("check_messages", [](const json& a) { return check_messages(text_arg(a, "app")); });
  r.tool("check_contact_messages", [](const json& a) { return check_contact_messages(text_arg(a, "name")); });
  r.tool("send_reply", [](const json& a) { return send_reply(text_arg(a, "text")); });
  r.tool("ai_reply", [](const json& a) { return ai_reply(text_arg(a, "instruction")); });
  r.tool("close_app", [](const json& a) { return close_app(text_arg(a, "name")); });
  r.tool("close_dialog", [](const json&) { return close_dialog(); });
  r.tool("scroll_page", [](const json& a) { return scroll_page(text_arg(a, "direction")); });
  r.tool("pc_list_windows", [](const json&) { return pc_list_windows(); });
  r.tool("open_pc_app_choice", [](const json& a) { return open_pc_app_choice(text_arg(a, "name")); });

  // Designated initializers must follow the order in which the struct declares its fields, so a
  // new entry cannot go just anywhere.
  r.install(seams::device_tools,
            {
                .pc_close_target = [](const std::string& low, bool use_last) -> std::optional<std::string> {
                  return _pc_close_target(low, use_last);
                },
                .click_on_screen = [](const std::string& what) { return click_on_screen(what); },
            });
}

}  // namespace device_tools
