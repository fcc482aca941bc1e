// The work-mode turn, the model chain, one Gemini call with its tools, tool calls written as text,
// token counts and the backup turn, against the scripted Gemini fake.
#include <atomic>
#include <chrono>
#include <thread>

#include "base/json.h"
#include "base/text.h"
#include "core/loop/testing/loop_env.h"

namespace {

using agent::Agent;
using agent::testing::LoopTest;
using fakes::gemini_call;
using fakes::gemini_calls;
using fakes::gemini_error;
using fakes::gemini_text;

static testing::Environment* const g_data =
    testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

constexpr const char* BUSY = "I am busy at the moment, sir. Please try in a minute.";

// ---------------------------------------------------------------- the object

TEST_F(LoopTest, ReadinessNeedsTheMainKey) {
  EXPECT_EQ(Agent().error(), "no_key");
  set("gemini_api_key_backup", "AIza-backup-only-00000");
  Agent only_backup;
  EXPECT_FALSE(only_backup.ready());
  EXPECT_EQ(only_backup.error(), "no_key");
  EXPECT_EQ(only_backup.do_("hi"), "Assistant offline: no_key");
  EXPECT_EQ(only_backup.chat("hi"), "Assistant offline: no_key");
  EXPECT_EQ(gem.count(), 0u);

  keys("AIza-main-key-000000", "AIza-second-key-0000");
  settings(R"({"gemini_api_keys": ["AIza-third-key-00000", "AIza-main-key-000000"]})");
  Agent a;
  ASSERT_TRUE(a.ready());
  EXPECT_EQ(a.clients().size(), 3u);  // each key once, in order
}

TEST_F(LoopTest, StopClearsTheOfferAndThePendingRecords) {
  agent::_pending_contact.update(json{{"spoken", "amit"}, {"options", json::array({"Amit"})}, {"at", 5.0}});
  agent::_pending_send.update(json{{"contact", "Amit"}, {"at", 5.0}});
  Agent a;
  EXPECT_EQ(a.stop(), "Stopped, sir.");
  EXPECT_TRUE(a.stop_requested());
  EXPECT_TRUE(agent::_pending_contact.get("spoken").is_null());
  EXPECT_EQ(agent::_pending_contact.get_str("where"), "pc");
  EXPECT_EQ(agent::_pending_contact.get_num("at"), 0.0);
  EXPECT_TRUE(agent::_pending_send.get("contact").is_null());
}

TEST_F(LoopTest, WordsOfTheEchoMemory) {
  EXPECT_EQ(agent::_words("Hello, sir! It's ok"), (std::vector<std::string>{"hello", "sir", "its", "ok"}));
  EXPECT_EQ(agent::_words("नमस्ते sir"), (std::vector<std::string>{"नमस्ते", "sir"}));
  EXPECT_EQ(agent::_words("one\ttwo"), (std::vector<std::string>{"onetwo"}));
}

// ---------------------------------------------------------------- failure words

TEST(FailureWords, QuotaBusyAndTimeout) {
  struct Case {
    const char* msg;
    bool quota, busy, timeout;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"429 RESOURCE_EXHAUSTED. quota", true, false, false},
           {"429 too many, try again later", false, true, false},
           {"504 DEADLINE_EXCEEDED. deadline", false, false, true},
           {"deadline and quota", false, false, true},
           {"503 UNAVAILABLE. overloaded", false, true, false},
           {"timed out 429", true, false, true},
           {"400 INVALID_ARGUMENT. bad request", false, false, false},
           {"", false, false, false},
       }) {
    EXPECT_EQ(Agent::is_quota_error(c.msg), c.quota) << c.msg;
    EXPECT_EQ(Agent::is_busy(c.msg), c.busy) << c.msg;
    EXPECT_EQ(Agent::is_timeout(c.msg), c.timeout) << c.msg;
  }
}

TEST_F(LoopTest, NetworkGate) {
  int probes = 0;
  agent::NET_PROBE_FN = [&] {
    ++probes;
    return false;
  };
  EXPECT_FALSE(agent::_net_failed("ArgumentError: bad value"));
  EXPECT_EQ(probes, 0);
  EXPECT_TRUE(agent::_net_failed("ConnectError: gemini connection refused"));
  EXPECT_TRUE(agent::_net_failed("x GETADDRINFO failed"));
  EXPECT_EQ(probes, 2);

  keys("AIza-main-key-000000");
  Agent a;
  agent::_set_net_verdict({false, agent::now_seconds() - 59});
  EXPECT_EQ(a.do_("open youtube"), std::string(agent::NET_DOWN));
  EXPECT_EQ(gem.count(), 0u);
  // A down verdict 60 s old lets the models be tried again.
  agent::_set_net_verdict({false, agent::now_seconds() - 61});
  gem.push(gemini_text("Hello sir."));
  EXPECT_EQ(a.do_("hello"), "Hello sir.");
  // A network-like failure while the probe says down ends the chain at once.
  gem.push(gemini_error(504, "DEADLINE_EXCEEDED", "timed out"));
  EXPECT_EQ(a.do_("hello"), std::string(agent::NET_DOWN));
  EXPECT_EQ(gem.count(), 2u);
}

// ---------------------------------------------------------------- one call and its tools

TEST_F(LoopTest, AFunctionCallRunsItsToolOnceAndIsTraced) {
  keys("AIza-main-key-000000");
  std::vector<json> runs;
  bind("open_website", [&](const json& args) {
    runs.push_back(args);
    return std::string("Opening youtube.");
  });
  gem.push(gemini_call("open_website", {{"site", "youtube"}}));
  Agent a;
  EXPECT_EQ(a.do_("youtube kholo"), "Opening youtube.");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["site"], "youtube");
  EXPECT_TRUE(traced("### TOOL open_website(site='youtube') -> Opening youtube.")) << testing::PrintToString(trace());
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));

  // The request: the key only in its header, the work prompt, every tool declared with types.
  auto reqs = gem.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].key, "AIza-main-key-000000");
  EXPECT_EQ(reqs[0].raw.target.find("AIza"), std::string::npos);
  EXPECT_EQ(reqs[0].model, "gemini-flash-lite-latest");
  const json& decls = reqs[0].body["tools"][0]["functionDeclarations"];
  EXPECT_EQ(decls.size(), agent::TOOLS.size());
  EXPECT_EQ(decls[0]["name"], "open_website");
  EXPECT_EQ(decls[0]["parameters"]["required"], json::array({"site"}));
  for (const json& d : decls)
    if (d["name"] == "write_document") {
      EXPECT_EQ(d["parameters"]["properties"]["words"]["type"], "INTEGER");
      EXPECT_EQ(d["parameters"]["required"], json::array({"topic"}));
    }
  EXPECT_EQ(reqs[0].all_text(), "youtube kholo");
  EXPECT_NE(reqs[0].body["systemInstruction"]["parts"][0]["text"].get<std::string>().find("REPLY LANGUAGE"),
            std::string::npos);
  // The trace never holds the key.
  for (const auto& l : trace()) EXPECT_EQ(l.find("AIza-main"), std::string::npos) << l;
}

TEST_F(LoopTest, ToolOutputsGuardsAndFailures) {
  keys("AIza-main-key-000000");
  bind("open_website", [](const json& a) { return "Opened " + a["site"].get<std::string>() + "."; });
  bind("pc_open_app", [](const json&) -> std::string { throw std::runtime_error("429 RESOURCE_EXHAUSTED here"); });
  bind("pc_type", [](const json&) -> std::string { throw std::runtime_error("timeout and 429"); });
  phone_mode_face->tool_blocked = [](const std::string& name) {
    return name == "pc_press" ? std::string("That was a question, sir -- I did nothing.") : std::string();
  };
  gem.push(gemini_calls({{"pc_press", {{"keys", "enter"}}},
                         {"no_such_tool", {{"x", 1}}},
                         {"open_website", {{"site", "gmail"}}},
                         {"pc_open_app", {{"app", "x"}}},
                         {"pc_type", {{"text", "x"}}},
                         {"open_website", {{"site", "a"}, {"extra", "b"}}},
                         {"open_website", nullptr}}));
  Agent a;
  EXPECT_EQ(a.do_("do things"),
            "That was a question, sir -- I did nothing.  Opened gmail.  I am busy at the moment, sir. Please try in a "
            "minute.  That did not finish in time, sir. Please try again.  That did not work, sir. Please try again.  "
            "That did not work, sir. Please try again.");
  EXPECT_TRUE(traced("### TOOL pc_press(keys='enter') -> BLOCKED: That was a question, sir -- I did nothing."));
  bool failed_line = false;
  for (const auto& l : trace()) failed_line |= text::strip(l).rfind("### TOOL pc_open_app(app='x') -> FAILED: ", 0) == 0;
  EXPECT_TRUE(failed_line);
}

TEST_F(LoopTest, TextAnswersThroughTheReplyGuard) {
  keys("AIza-main-key-000000");
  struct Case {
    const char* answer;
    const char* reply;
  };
  Agent a;
  for (const Case& c : std::initializer_list<Case>{
           {"Opening YouTube now.", "I did not catch that, sir. Please say it again."},
           {"Okay sir!", "I did not catch that, sir. Please say it again."},
           {"", "I did not catch that, sir. Please say it again."},
           {"2 phones connected.", "0 phone(s) connected."},
           {"Hello sir, how are you?", "Hello sir, how are you?"},
           {"whatsapp_message(to=mom, message=hi)", "I did not complete that, sir. Please say it once more."},
       }) {
    gem.push(gemini_text(c.answer));
    EXPECT_EQ(a.do_("something"), c.reply) << c.answer;
  }
  // A mode claim moves the focus through the device registry.
  gem.push(gemini_text("PC mode off"));
  a.do_("something");
  EXPECT_EQ(agent::devices()->focus(), "phone");
}

TEST_F(LoopTest, ToolCallsWrittenAsText) {
  keys("AIza-main-key-000000");
  std::vector<std::pair<std::string, json>> runs;
  for (const char* name : {"open_website", "phone_search", "pc_press", "pc_open_app"})
    bind(name, [&runs, name](const json& args) {
      runs.emplace_back(name, args);
      return std::string("ran ") + name;
    });
  Agent a;
  auto plain = [&](const std::string& t) {
    agent::GeminiResponse r;
    r.text = t;
    return a.plain(r);
  };
  EXPECT_EQ(plain("  open_website(site='youtube') "), "ran open_website");
  EXPECT_EQ(runs.back().second, json({{"site", "youtube"}}));
  EXPECT_TRUE(traced("### TOOL open_website (as text)(site='youtube') -> ran open_website"));
  plain(R"(phone_search(query: "red shoes", app=amazon))");
  EXPECT_EQ(runs.back().second, json({{"query", "red shoes"}, {"app", "amazon"}}));
  plain(R"(pc_press(keys=ctrl+s"))");
  EXPECT_EQ(runs.back().second, json({{"keys", "ctrl+s"}}));
  plain("pc_open_app(app=notepad x=1)");
  EXPECT_EQ(runs.back().second, json({{"app", "notepad x=1"}}));
  size_t ran = runs.size();
  EXPECT_EQ(plain("open_website('youtube')"), "I did not complete that, sir. Please say it once more.");
  EXPECT_EQ(plain("Sure: open_website(site='youtube')"), "Sure: open_website(site='youtube')");
  EXPECT_EQ(plain("open_website(site=f(x))"), "open_website(site=f(x))");
  EXPECT_EQ(plain("OPEN_WEBSITE(site='youtube')"), "OPEN_WEBSITE(site='youtube')");
  EXPECT_EQ(plain(""), "");
  EXPECT_EQ(runs.size(), ran);
}

TEST_F(LoopTest, TokenLines) {
  keys("AIza-main-key-000000");
  Agent a;
  auto before = agent::_tokens();
  gem.push(gemini_text("Hello sir.", 1500, 20));
  a.do_("hi");
  auto after = agent::_tokens();
  EXPECT_EQ(after.calls - before.calls, 1);
  EXPECT_EQ(after.in - before.in, 1500);
  EXPECT_EQ(after.out - before.out, 20);
  EXPECT_EQ(after.audio_calls, before.audio_calls);
  bool line = false;
  for (const auto& l : trace()) line |= text::strip(l).rfind("### TOKENS text in=1500 out=20 | session ", 0) == 0;
  EXPECT_TRUE(line);
}

// ---------------------------------------------------------------- the chain

TEST_F(LoopTest, QuotaRetriesAndKeys) {
  keys("AIza-main-key-000000", "AIza-second-key-0000");
  Agent a;
  for (int i = 0; i < 4; ++i) gem.push(gemini_error(429, "RESOURCE_EXHAUSTED", "Resource has been exhausted"));
  gem.push(gemini_text("From the second key."));
  EXPECT_EQ(a.do_("hello"), "From the second key.");
  EXPECT_EQ(sleeps, (std::vector<double>{1.2 * 1, 1.2 * 2, 1.2 * 3}));
  auto reqs = gem.requests();
  ASSERT_EQ(reqs.size(), 5u);
  EXPECT_EQ(reqs[3].key, "AIza-main-key-000000");
  EXPECT_EQ(reqs[4].key, "AIza-second-key-0000");

  // Every key refusing, no backup configured.
  gem.fallback(gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
  EXPECT_EQ(a.do_("hello"), BUSY);
  EXPECT_EQ(gem.count(), 13u);
}

TEST_F(LoopTest, FailuresThatEndTheChain) {
  keys("AIza-main-key-000000", "AIza-second-key-0000");
  Agent a;
  gem.push(gemini_error(400, "INVALID_ARGUMENT", "Request contains an invalid argument."));
  EXPECT_EQ(a.do_("hello"), "I did not understand that. Please try again.");
  EXPECT_EQ(gem.count(), 1u);

  // Time-outs are retried on the same key after half a second, never on the next key.
  gem.fallback(gemini_error(504, "DEADLINE_EXCEEDED", "Deadline expired"));
  sleeps.clear();
  EXPECT_EQ(a.do_("hello"), "No response in time, sir. Please try again.");
  EXPECT_EQ(sleeps, (std::vector<double>{0.5, 0.5, 0.5}));
  for (const auto& r : gem.requests()) EXPECT_EQ(r.key, "AIza-main-key-000000");

  gem.fallback(gemini_error(503, "UNAVAILABLE", "The model is overloaded."));
  EXPECT_EQ(a.do_("hello"), "The server is busy, sir. Please try in a minute.");
}

TEST_F(LoopTest, TheBudgetStopsRetries) {
  keys("AIza-main-key-000000");
  // Every reading of the clock comes 20 s later: each failure arrives 20 s after its attempt.
  double clock = 1000.0;
  agent::CLOCK_FN = [&] { return clock += 20.0; };
  gem.fallback(gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
  Agent a;
  EXPECT_EQ(a.do_("hello"), BUSY);
  EXPECT_EQ(gem.count(), 2u);  // the second attempt started inside the budget and was the last
}

TEST_F(LoopTest, BackupsAfterGemini) {
  keys("AIza-main-key-000000");
  struct Fake {
    std::string label;
    bool avail;
    std::string reply;  // "" answers nothing
    bool quota;
    bool fail;
    int asked = 0;
  };
  std::vector<Fake> fakes_list;
  auto make = [&](size_t i) {
    agent::Backend b;
    b.label = fakes_list[i].label;
    b.available = [&, i] { return fakes_list[i].avail; };
    b.model = [&, i] { return "model-" + fakes_list[i].label; };
    b.is_quota = [](const std::exception& e) { return std::string(e.what()) == "quota!"; };
    b.ask = [&, i](std::string_view sys, const std::vector<brains::Turn>& turns, const std::vector<brains::ToolSpec>& specs) {
      Fake& f = fakes_list[i];
      ++f.asked;
      EXPECT_FALSE(sys.empty());
      EXPECT_EQ(specs.size(), agent::TOOLS.size());
      EXPECT_EQ(turns.back().text, "hello");
      if (f.quota) throw std::runtime_error("quota!");
      if (f.fail) throw std::runtime_error("broken");
      return brains::Answer{f.reply, {}};
    };
    return b;
  };
  agent::GROQ_BACKEND_FN = [&]() -> std::optional<agent::Backend> { return make(0); };
  agent::BACKUPS_FN = [&] { return std::vector<agent::Backend>{make(1), make(2)}; };
  gem.fallback(gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
  Agent a;

  fakes_list = {{"Groq", true, "", true, false}, {"Bedrock", true, "", true, false}, {"Azure", false, "", false, false}};
  EXPECT_EQ(a.do_("hello"),
            "Every model is out of quota for today, sir -- Gemini, Groq and Bedrock. WhatsApp by number still works.");
  EXPECT_EQ(fakes_list[0].asked, 2);  // first, then again as a backup
  EXPECT_EQ(fakes_list[2].asked, 0);

  fakes_list = {{"Groq", true, "", true, false}, {"Bedrock", true, "", false, true}, {"Azure", false, "", false, false}};
  EXPECT_EQ(a.do_("hello"), BUSY);

  fakes_list = {{"Groq", false, "", false, false}, {"Bedrock", false, "", false, false}, {"Azure", true, "From Azure.", false, false}};
  EXPECT_EQ(a.do_("hello"), "From Azure.");
  EXPECT_TRUE(traced("### BRAIN: Gemini could not do it -> Azure (model-Azure)"));

  // Groq first answering: Gemini is not asked.
  size_t before = gem.count();
  fakes_list = {{"Groq", true, "Hi from Groq.", false, false}, {"Bedrock", false, "", false, false}, {"Azure", false, "", false, false}};
  EXPECT_EQ(a.do_("hello"), "Hi from Groq.");
  EXPECT_EQ(gem.count(), before);
}

TEST_F(LoopTest, BackupTurnRunsToolsBehindTheGuards) {
  std::vector<json> runs;
  bind("open_website", [&](const json& args) {
    runs.push_back(args);
    return std::string("Opened.");
  });
  bind("pc_open_app", [](const json&) -> std::string { throw std::runtime_error("boom"); });
  phone_mode_face->tool_blocked = [](const std::string& n) { return n == "pc_press" ? std::string("No.") : std::string(); };
  agent::Backend b;
  b.label = "X";
  b.ask = [](std::string_view, const std::vector<brains::Turn>& turns, const std::vector<brains::ToolSpec>&) {
    EXPECT_EQ(turns.size(), 2u);  // the turn without text is left out
    return brains::Answer{"ignored", {{"pc_press", {{"keys", "x"}}},
                                      {"open_website", {{"site", "x"}, {"", "y"}, {"extra", "z"}}},
                                      {"pc_open_app", {{"app", "x"}}},
                                      {"nothing_here", {}}}};
  };
  json turns = json::array({{{"role", "user"}, {"parts", json::array({{{"text", "a"}}})}},
                            {{"role", "model"}, {"parts", json::array()}},
                            {{"parts", json::array({{{"text", "b"}}})}}});
  EXPECT_EQ(agent::_ask_backup(b, turns), "No.  Opened.  That did not work, sir.");
  EXPECT_EQ(runs.at(0), json({{"site", "x"}}));
  // Chat mode: no tools, the reply is only trimmed.
  b.ask = [](std::string_view sys, const std::vector<brains::Turn>&, const std::vector<brains::ToolSpec>& specs) {
    EXPECT_EQ(sys, "chat system");
    EXPECT_TRUE(specs.empty());
    return brains::Answer{"  Opening it now.  ", {}};
  };
  EXPECT_EQ(agent::_ask_backup(b, turns, std::string("chat system"), std::vector<brains::ToolSpec>{}), "Opening it now.");
}

// ---------------------------------------------------------------- the turn

TEST_F(LoopTest, RouterRepairAndMemory) {
  keys("AIza-main-key-000000");
  Agent a;
  repair_face->repair_heard = [](const std::string& t) { return t == "opn notepad" ? std::string("open notepad") : t; };
  router_face->fast_route = [](const std::string& t) -> agent::MaybeText {
    if (t == "open notepad") return std::string("Opened Notepad.");
    if (t == "silent") return std::string();
    if (t == "boom") throw std::runtime_error("429 quota");
    if (t == "crash") throw std::runtime_error("bad");
    return std::nullopt;
  };
  EXPECT_EQ(a.do_("opn notepad"), "Opened Notepad.");
  EXPECT_TRUE(traced("### REPAIRED: 'opn notepad' -> 'open notepad'"));
  EXPECT_EQ(a.do_("silent"), "");
  EXPECT_EQ(a.do_("boom"), BUSY);
  EXPECT_EQ(a.do_("crash"), "Something got stuck, sir. Please try again.");
  EXPECT_EQ(gem.count(), 0u);
  auto w = a.work();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], (std::pair<std::string, std::string>{"open notepad", "Opened Notepad."}));

  // The model sees the stored exchanges, oldest first, then the new words.
  gem.push(gemini_text("Hello."));
  a.do_("hello");
  auto reqs = gem.requests();
  EXPECT_EQ(reqs.back().body["contents"].size(), 5u);
  EXPECT_EQ(reqs.back().body["contents"][1]["role"], "model");
}

TEST_F(LoopTest, TwoTurnsAtOnceNeverOverlap) {
  keys("AIza-main-key-000000");
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> started{0};
  router_face->fast_route = [&](const std::string&) -> agent::MaybeText {
    int now = ++inside;
    most = std::max(most.load(), now);
    ++started;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    --inside;
    return std::string("done");
  };
  Agent a;
  std::thread t1([&] { EXPECT_EQ(a.do_("one"), "done"); });
  std::thread t2([&] { EXPECT_EQ(a.do_("two"), "done"); });
  t1.join();
  t2.join();
  EXPECT_EQ(started.load(), 2);
  EXPECT_EQ(most.load(), 1);
  EXPECT_FALSE(agent::_pc_lock.locked());
}

TEST_F(LoopTest, ABusyLockAnswersAfterTwentySeconds) {
  keys("AIza-main-key-000000");
  Agent a;
  ASSERT_TRUE(agent::_pc_lock.acquire(0));
  auto t0 = std::chrono::steady_clock::now();
  std::string reply = a.do_("hello");
  auto waited = std::chrono::steady_clock::now() - t0;
  agent::_pc_lock.release();
  EXPECT_EQ(reply, "The previous task is still running, sir. Please wait for it to finish.");
  EXPECT_GE(waited, std::chrono::seconds(19));
  EXPECT_TRUE(a.work().empty());
}

TEST_F(LoopTest, StopBeforeTheFirstAttemptAndBeforeTools) {
  keys("AIza-main-key-000000");
  Agent a;
  int ran = 0;
  bind("open_website", [&](const json&) {
    ++ran;
    return std::string("x");
  });
  // Raised by the router's time (while the turn runs): no model is asked.
  router_face->fast_route = [&](const std::string&) -> agent::MaybeText {
    a.stop();
    return std::nullopt;
  };
  EXPECT_EQ(a.do_("open youtube"), "Stopped, sir.");
  EXPECT_EQ(gem.count(), 0u);
  router_face->fast_route = seams::router_stand_ins().fast_route;

  // Raised while the request is out: the answer's tool does not run.
  gem.push(fakes::slow(gemini_call("open_website", {{"site", "y"}}), std::chrono::milliseconds(400)));
  std::thread stopper([&] {
    while (gem.count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    a.stop();
  });
  EXPECT_EQ(a.do_("open youtube"), "Stopped, sir.");
  stopper.join();
  EXPECT_EQ(ran, 0);

  // A chat turn does not clear the work turn's stop.
  a.stop();
  gem.push(gemini_text("Chat answer."));
  EXPECT_EQ(a.chat("tell me a joke"), "Chat answer.");
  EXPECT_TRUE(a.stop_requested());
}

}  // namespace
