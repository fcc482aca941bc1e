// The server that the page's browser tests talk to: the real HTTP server, session guard and
// page store (or the page folder with --web), with stand-ins behind the routes the page calls.
// The stand-ins answer from a scenario the test sets and record every request and live-socket
// frame, so a test can check what the page sent.
//
//     vtx_page_server --token TOKEN [--web DIR] [--adb]
//
// With --adb the real device routes answer too, over the ADB tool that ADB_PATH names (the
// tests' fake, whose log counts the commands), with the settings of VANTORIX_DATA.
//
// Prints "PORT <n>" once it serves on 127.0.0.1; ends when its standard input closes (the test
// runner went away), on POST /__test/quit, or after ten minutes.
//
// Control routes (no session needed, test only):
//     POST /__test/scenario   merges a JSON object into the scenario (keys below)
//     GET  /__test/log        everything recorded so far, as a JSON list
//     POST /__test/reset      empties the log
//
// Scenario keys: "say" ("mp3" or a status such as 503), "audio_file" (MP3 for the voice routes),
// "robot_fx" ("1"/"0"), "command_status" (HTTP status of /api/command, 200), "command_reply"
// (a fixed reply; default: one made from the text), "command_delay_ms", "transcribe" (the
// answer of a whole phrase), "transcribe_early" (the answer of an early clip), "live" ("ready",
// "close", "silent" or "fallback"), "live_voice", "setup_done", "call_model" (the AI call's model
// replies, one per request, the last one repeated).
//
// The AI-call routes are the real ones over the real call record, with a phone that always
// hangs up, no answer watch, the model above and a calls folder of its own:
//     POST /__test/call {"op": "start", "who", "goal"}   a call dialled (answers its id)
//     POST /__test/call {"op": "live"}                    the callee picks up
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "base/text.h"
#include "base/testing/temp_dir.h"
#include "core/calls/ai_call.h"
#include "server/groups.h"
#include "server/panel_routes.h"
#include "server/serve.h"
#include "tests/browser/serve_until_done.h"
#include "server/server.h"
#include "server/speech_routes.h"
#include "web/assets.h"

namespace {

using server::Request;
using server::Response;

std::mutex mu;
json scenario = {
    {"say", "mp3"},
    {"audio_file", ""},
    {"robot_fx", "0"},
    {"command_status", 200},
    {"command_reply", nullptr},
    {"command_delay_ms", 0},
    {"transcribe", {{"text", "open the calculator"}}},
    {"transcribe_early", {{"off", true}}},
    {"live", "silent"},
    {"live_voice", "Puck"},
    {"setup_done", true},
    {"call_model", json::array({"Kal aa rahe hain kya?"})},
};
json events = json::array();

json setting(const std::string& key) {
  std::lock_guard<std::mutex> g(mu);
  return scenario.contains(key) ? scenario[key] : json();
}

void record(json e) {
  std::lock_guard<std::mutex> g(mu);
  e["at_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  events.push_back(std::move(e));
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool texty(const Request& req) {
  auto ct = req.header("content-type").value_or("");
  return ct.find("json") != std::string::npos || ct.find("text") != std::string::npos;
}

void record_http(const Request& req) {
  json e = {{"kind", "http"},
            {"method", req.method},
            {"path", req.path},
            {"query", req.query_string},
            {"content_type", req.header("content-type").value_or("")},
            {"length", req.body.size()}};
  if (texty(req))
    e["body"] = req.body.substr(0, 8192);
  else
    e["head_hex"] = hex(std::string_view(req.body).substr(0, 44));
  record(std::move(e));
}

// A stand-in route that records each request it answers.
server::Handler recorded(server::Handler h) {
  return [h = std::move(h)](const Request& req) {
    record_http(req);
    return h(req);
  };
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Response voice_audio(const Request& req, bool need_text) {
  json say = setting("say");
  if (say.is_number_integer()) return Response::bytes("", "audio/mpeg", say.get<int>());
  if (need_text) {
    auto text = req.query("text").value_or("");
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return Response::bytes("", "audio/mpeg", 400);
  }
  std::string audio = read_file(setting("audio_file").get<std::string>());
  if (audio.empty()) return Response::bytes("", "audio/mpeg", 503);
  return Response::bytes(std::move(audio), "audio/mpeg")
      .header("X-Robot-Fx", setting("robot_fx").get<std::string>())
      .header("X-Voice-Female", "0");
}

// A reply the way the assistant words one, made from the command.
std::string stand_in_reply(const std::string& text) {
  json fixed = setting("command_reply");
  if (fixed.is_string()) return fixed.get<std::string>();
  std::string low = text::ascii_lower(text);
  if (low.find("hello") != std::string::npos) return "At your service, sir.";
  return "Done, sir: " + text + ".";
}

Response command(const Request& req) {
  json body = json::parse(req.body, nullptr, false);
  int delay = setting("command_delay_ms").get<int>();
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  int status = setting("command_status").get<int>();
  if (status != 200) return Response::text("Internal Server Error", status);
  std::string text = body.is_object() && body["text"].is_string() ? body["text"].get<std::string>() : "";
  std::string reply = stand_in_reply(text);
  json out{{"reply", reply}, {"speak", reply}};
  return Response::json(server::_with_call(out));
}

// The live socket: a scripted session in place of the live model.
void live(const server::Context& ctx, std::shared_ptr<server::WebSocket> ws) {
  (void)ctx;
  std::string mode = setting("live").get<std::string>();
  record({{"kind", "ws"}, {"event", "open"}, {"mode", mode}});
  long binary = 0;
  bool greeted = false;
  auto reply_audio = [&] {
    // 0.3 s of a soft 220 Hz tone, 24 kHz mono 16-bit: the model's voice.
    std::string pcm;
    for (int i = 0; i < 7200; ++i) {
      auto v = static_cast<int16_t>(4000 * std::sin(2 * 3.14159265 * 220 * i / 24000.0));
      pcm += static_cast<char>(v & 0xff);
      pcm += static_cast<char>((v >> 8) & 0xff);
    }
    ws->send_binary(pcm);
  };
  for (;;) {
    auto m = ws->receive(std::chrono::milliseconds(250));
    if (m.type == server::WebSocket::Message::closed) break;
    if (m.type == server::WebSocket::Message::timeout) continue;
    if (m.type == server::WebSocket::Message::binary) {
      if (binary++ == 0) record({{"kind", "ws"}, {"event", "binary"}, {"length", m.data.size()}});
      continue;
    }
    json frame = json::parse(m.data, nullptr, false);
    record({{"kind", "ws"}, {"event", "text"}, {"data", m.data}});
    if (!greeted) {
      greeted = true;
      if (mode == "close") {
        ws->close(1000);
        break;
      }
      if (mode == "fallback") {
        ws->send_text(json{{"type", "fallback"}, {"why", "Live voice stopped -- tap WORK to continue."}}.dump());
        ws->close(1000);
        break;
      }
      if (mode == "ready")
        ws->send_text(json{{"type", "ready"}, {"model", "stand-in"}, {"voice", setting("live_voice")}}.dump());
      continue;
    }
    if (mode == "ready" && frame.is_object() && frame["type"] == "text") {
      ws->send_text(json{{"type", "heard"}, {"text", frame["text"]}}.dump());
      ws->send_text(json{{"type", "said"}, {"text", "Live answer, sir."}}.dump());
      reply_audio();
    }
    if (frame.is_object() && frame["type"] == "stop") break;
  }
  record({{"kind", "ws"}, {"event", "close"}, {"binary_frames", binary}});
}

}  // namespace

int main(int argc, char** argv) {
  std::string token, web;
  bool adb = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--adb") adb = true;
    else if (a == "--token" && i + 1 < argc) token = argv[++i];
    else if (a == "--web" && i + 1 < argc) web = argv[++i];
  }
  if (token.empty()) {
    std::cerr << "usage: vtx_page_server --token TOKEN [--web DIR] [--adb]\n";
    return 2;
  }

  server::App app("Vantorix page tests");
  server::Context ctx;
  ctx.set_session(token);
  if (web.empty()) {
    ctx.release = true;
    ctx.bundle = [](std::string_view rel) { return hud_assets::get(rel); };
  } else {
    ctx.web_dir = web;
    ctx.page_file = ctx.web_dir / "index.html";
  }

  app.set_middleware([&ctx](const Request& req) -> std::optional<Response> {
    if (req.path.rfind("/__test/", 0) == 0) return std::nullopt;
    return server::session_guard(ctx, req);
  });
  app.set_ws_admission([&ctx](const Request& req) {
    auto refused = server::socket_guard(ctx, req);
    if (refused) record({{"kind", "ws"}, {"event", "refused"}});
    return refused;
  });
  app.set_finish(server::own_frames_only);

  std::atomic<bool> quit{false};
  app.add("POST", "/__test/scenario", [](const Request& req) {
    json patch = json::parse(req.body, nullptr, false);
    if (!patch.is_object()) return Response::json({{"ok", false}}, 400);
    std::lock_guard<std::mutex> g(mu);
    for (auto& [k, v] : patch.items()) scenario[k] = v;
    return Response::json({{"ok", true}});
  });
  app.add("GET", "/__test/log", [](const Request&) {
    std::lock_guard<std::mutex> g(mu);
    return Response::json(events);
  });
  app.add("POST", "/__test/reset", [](const Request&) {
    std::lock_guard<std::mutex> g(mu);
    events = json::array();
    return Response::json({{"ok", true}});
  });
  app.add("POST", "/__test/quit", [&quit](const Request&) {
    quit = true;
    return Response::json({{"ok", true}});
  });

  if (!web.empty()) server::add_asset_mounts(app, ctx);
  else server::add_store_routes(app, ctx);
  server::add_index_route(app, ctx);
  server::add_favicon_route(app, ctx);

  app.add("POST", "/api/command", recorded(command));
  app.add("POST", "/api/transcribe", recorded([](const Request& req) {
    auto spec = req.query("spec").value_or("0");
    return Response::json(setting(spec != "0" ? "transcribe_early" : "transcribe"));
  }), {.body_limit = 32 << 20});
  app.add("POST", "/api/stop", recorded([](const Request&) { return Response::json({{"ok", true}, {"reply", "Stopped, sir."}}); }));
  app.add("POST", "/api/clear-chat", recorded([](const Request&) { return Response::json({{"ok", true}}); }));
  app.add("POST", "/api/page-state", recorded([](const Request&) { return Response::json({{"ok", true}}); }));
  app.add("GET", "/api/say", recorded([](const Request& req) { return voice_audio(req, true); }));
  app.add("GET", "/api/boot-audio", recorded([](const Request& req) { return voice_audio(req, false); }));
  app.add("GET", "/api/laugh", recorded([](const Request& req) { return voice_audio(req, false); }));
  app.add("GET", "/api/setup/state", recorded([](const Request&) {
    return Response::json({{"done", setting("setup_done")}, {"terms", true}, {"name", "Sir"}, {"lang", "english"}});
  }));
  if (adb) server::add_device_routes(app, ctx);
  app.websocket("/ws/live", [&ctx](std::shared_ptr<server::WebSocket> ws) { live(ctx, std::move(ws)); });

  base::testing::TempDir calls;
  ::setenv("CALLS_DIR", calls.path().c_str(), 1);
  ai_call::THREAD_FN = [](std::function<void()>) {};
  ai_call::HANGUP_FN = [] { return true; };
  ai_call::LLM_FN = [](const std::string&, const std::vector<brains::Turn>&) {
    std::lock_guard<std::mutex> g(mu);
    json& replies = scenario["call_model"];
    if (!replies.is_array() || replies.empty()) return std::string();
    std::string r = replies[0].get<std::string>();
    if (replies.size() > 1) replies.erase(0);
    return r;
  };
  server::add_call_routes(app, ctx);
  app.add("POST", "/__test/call", [](const Request& req) {
    json body = json::parse(req.body, nullptr, false);
    std::string op = body.is_object() ? body.value("op", "") : "";
    if (op == "start") return Response::json({{"id", ai_call::start(body.value("who", ""), body.value("goal", ""), "S1")}});
    if (op == "live") {
      ai_call::_edit([](ai_call::Record& r) {
        r.status = "live";
        r.answered_at = ai_call::_now();
      });
      return Response::json({{"ok", true}});
    }
    return Response::json({{"ok", false}}, 400);
  });

  return browser_tests::serve_until_done(app, quit);
}
