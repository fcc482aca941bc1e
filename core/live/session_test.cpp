// Whole conversations: a fake page socket on one side, the fake live service on the other.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/base64.h"
#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "base/text.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/tables/tools.h"
#include "core/live/bridge.h"
#include "core/live/live.h"
#include "settings/config.h"
#include "settings/paths.h"
#include "tests/fakes/fake_adb.h"
#include "tests/fakes/fake_live.h"
#include "tests/testing/test_server.h"

namespace {

using namespace std::chrono_literals;
using base::testing::ScopedEnv;
using fakes::FakeLive;
using fakes::LiveScript;
using fakes::LiveStep;

constexpr const char* KEY = "AIzaTestKey0123456789abcdefghijklmnopq";

struct DataFolder : ::testing::Environment {
  void SetUp() override { (void)e2e::testing::data_dir(); }
};
const auto* data_folder = ::testing::AddGlobalTestEnvironment(new DataFolder);

// The page: frames pushed by the test, everything the conversation sent recorded.
class Page : public live::Socket {
 public:
  struct Out {
    bool binary;
    std::string data;
  };
  void push_text(const json& j) { push({Message::text, j.dump()}); }
  void push_binary(std::string b) { push({Message::binary, std::move(b)}); }
  void leave() { push({Message::closed, ""}); }

  Message receive(std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> lk(mu_);
    if (!cv_.wait_for(lk, timeout, [&] { return !in_.empty(); })) return {Message::timeout, ""};
    Message m = in_.front();
    if (m.type != Message::closed) in_.pop_front();  // once gone, always gone
    return m;
  }
  bool send_text(std::string data) override { return add({false, std::move(data)}); }
  bool send_binary(std::string data) override { return add({true, std::move(data)}); }
  void close(int, std::string) override {}

  std::vector<Out> out() {
    std::lock_guard<std::mutex> g(mu_);
    return out_;
  }
  // The "type" of every text frame, in order, "<audio>" for a binary one.
  std::vector<std::string> kinds() {
    std::vector<std::string> k;
    for (const auto& o : out()) k.push_back(o.binary ? "<audio>" : json::parse(o.data).value("type", ""));
    return k;
  }
  std::vector<json> of_type(const std::string& type) {
    std::vector<json> r;
    for (const auto& o : out())
      if (!o.binary && json::parse(o.data).value("type", "") == type) r.push_back(json::parse(o.data));
    return r;
  }
  bool wait_frames(size_t n) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, 10s, [&] { return out_.size() >= n; });
  }
  bool wait_for(const std::string& type, size_t n = 1, std::chrono::milliseconds limit = 10s) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, limit, [&] {
      size_t seen = 0;
      for (const auto& o : out_)
        if (!o.binary && json::parse(o.data).value("type", "") == type) ++seen;
      return seen >= n;
    });
  }

 private:
  void push(Message m) {
    {
      std::lock_guard<std::mutex> g(mu_);
      in_.push_back(std::move(m));
    }
    cv_.notify_all();
  }
  bool add(Out o) {
    {
      std::lock_guard<std::mutex> g(mu_);
      out_.push_back(std::move(o));
    }
    cv_.notify_all();
    return true;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Message> in_;
  std::vector<Out> out_;
};

// A tool that blocks until released, counting its calls.
struct HeldTool {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  int calls = 0;
  std::string result = "done";
  agent::ToolFn fn() {
    return [this](const json&) {
      std::unique_lock<std::mutex> lk(mu);
      ++calls;
      cv.notify_all();
      cv.wait(lk, [&] { return open; });
      return result;
    };
  }
  void release() {
    std::lock_guard<std::mutex> g(mu);
    open = true;
    cv.notify_all();
  }
  bool wait_called(int n = 1) {
    std::unique_lock<std::mutex> lk(mu);
    return cv.wait_for(lk, 10s, [&] { return calls >= n; });
  }
};

class LiveSession : public ::testing::Test {
 protected:
  void SetUp() override {
    config::_reset_for_tests();
    live::INLINE_BUDGET = 8.0;
  }
  void TearDown() override {
    finish();
    live::join_tool_runs();
    for (const char* t : {"whatsapp_message", "vision_task", "web_answer", "see_screen"}) agent::TOOLS.unbind(t);
    live::set_hooks(nullptr, nullptr);
    config::_reset_for_tests();
  }
  void start(const std::shared_ptr<Page>& p, json first = {{"type", "start"}, {"intro", false}}) {
    p->push_text(first);
    threads_.emplace_back([p] { live::serve(p); });
  }
  void start(json first = {{"type", "start"}, {"intro", false}}) { start(page, std::move(first)); }
  void finish() {
    page->leave();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  json message(size_t conn, const std::string& member, size_t i = 0) {
    auto all = fake.connections().at(conn).messages(member);
    return i < all.size() ? all[i] : json();
  }
  std::vector<std::string> turns(size_t conn) {
    std::vector<std::string> t;
    for (const auto& m : fake.connections().at(conn).messages("clientContent"))
      t.push_back(m["clientContent"]["turns"][0]["parts"][0]["text"]);
    return t;
  }

  FakeLive fake;
  ScopedEnv key{"GEMINI_API_KEY", KEY};
  ScopedEnv url{"GEMINI_LIVE_URL", fake.url()};
  std::shared_ptr<Page> page = std::make_shared<Page>();
  std::vector<std::thread> threads_;
};

TEST_F(LiveSession, ReadySaysModelAndVoiceAfterASetupWithEveryToolAndTheKeyOnlyInTheHeader) {
  start();
  ASSERT_TRUE(page->wait_for("ready"));
  EXPECT_EQ(page->out().at(0).data, R"({"type":"ready","model":"gemini-3.8-live","voice":"Kore"})");
  json setup = message(0, "setup")["setup"];
  EXPECT_EQ(setup["model"], "models/gemini-3.8-live");
  EXPECT_EQ(setup["generationConfig"]["speechConfig"]["voiceConfig"]["prebuiltVoiceConfig"]["voiceName"], "Kore");
  EXPECT_EQ(setup["tools"][0]["functionDeclarations"].size(), 78u);
  EXPECT_EQ(setup["sessionResumption"], json::object());
  EXPECT_TRUE(setup.contains("contextWindowCompression"));
  EXPECT_TRUE(text::startswith(setup["systemInstruction"]["parts"][0]["text"].get<std::string>(), "You are VANTORIX"));
  auto conn = fake.connections().at(0);
  EXPECT_EQ(conn.header("x-goog-api-key"), KEY);
  EXPECT_EQ(conn.target, "/ws/live");
  finish();
  for (const auto& o : page->out()) EXPECT_FALSE(text::contains(o.data, KEY));
}

TEST_F(LiveSession, AQuotaRefusalIsOneAttemptAndTheQuotaFallback) {
  ScopedEnv traced{"VANTORIX_TEST", std::nullopt};
  trace::testing::fresh(paths::data("trace.log"));
  fake.push(LiveScript::refusing(1011, "RESOURCE_EXHAUSTED"));
  start();
  ASSERT_TRUE(page->wait_for("fallback"));
  finish();
  EXPECT_EQ(fake.count(), 1u);
  EXPECT_EQ(page->kinds(), std::vector<std::string>{"fallback"});
  EXPECT_EQ(page->of_type("fallback")[0]["why"], "Live voice is out of free quota for now -- tap WORK to continue.");
  std::ifstream in(paths::data("trace.log"));
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_TRUE(text::contains(log.str(), "### LIVE: connect gemini-3.8-live (resume=True) failed: "
                                         "LiveClosed(1011, 'RESOURCE_EXHAUSTED')"))
      << log.str();
  EXPECT_TRUE(text::contains(log.str(), "### LIVE: fallback: LiveClosed(1011, 'RESOURCE_EXHAUSTED')"));
  EXPECT_FALSE(text::contains(log.str(), KEY));
}

TEST_F(LiveSession, ARefusedKeyHeaderIsTriedOnceMoreAsAQueryParameterAndThatFormIsKept) {
  LiveScript first;
  first.refuse_header_key = true;
  first.steps = {LiveStep::message(FakeLive::resumption("h1")), LiveStep::closing(1011, "internal error")};
  fake.push(first);
  fake.push(first);  // the reconnect
  start();
  ASSERT_TRUE(fake.wait([](const auto& c) { return c.size() >= 3 && c[2].messages("setup").size() == 1; }));
  auto conns = fake.connections();
  EXPECT_TRUE(conns[0].header("x-goog-api-key"));
  EXPECT_EQ(conns[1].target, std::string("/ws/live?key=") + KEY);
  EXPECT_FALSE(conns[1].header("x-goog-api-key"));
  EXPECT_EQ(conns[2].target, std::string("/ws/live?key=") + KEY);
  EXPECT_EQ(message(2, "setup")["setup"]["sessionResumption"]["handle"], "h1");
  finish();
  for (const auto& o : page->out()) EXPECT_FALSE(text::contains(o.data, KEY));
}

TEST_F(LiveSession, OneTurnReachesThePageInOrderAndTheWorkHistory) {
  std::vector<std::pair<std::string, std::string>> remembered;
  std::mutex mu;
  live::set_hooks(nullptr, [&](const std::string& said, const std::string& reply) {
    std::lock_guard<std::mutex> g(mu);
    remembered.emplace_back(said, reply);
  });
  std::string pcm_in("\x01\x00\xff\x7f", 4), pcm_out(960, '\x05');
  LiveScript s;
  s.steps = {LiveStep::wait("realtimeInput"),
             LiveStep::message(FakeLive::heard("kya ")),
             LiveStep::message(FakeLive::heard("haal hai")),
             LiveStep::message(FakeLive::audio(pcm_out)),
             LiveStep::message(FakeLive::said("Sab ")),
             LiveStep::message(FakeLive::said("theek.")),
             LiveStep::message(FakeLive::turn_complete())};
  s.binary_frames = true;  // the service may send its JSON in binary frames
  fake.push(s);
  start();
  ASSERT_TRUE(page->wait_for("ready"));
  page->push_binary("");
  page->push_binary(pcm_in);
  ASSERT_TRUE(page->wait_for("turn_end"));
  EXPECT_EQ(page->kinds(), (std::vector<std::string>{"ready", "heard", "<audio>", "said", "turn_end"}));
  auto out = page->out();
  EXPECT_EQ(json::parse(out[1].data), json::parse(R"({"type":"heard","text":"kya haal hai"})"));
  EXPECT_EQ(out[2].data, pcm_out);
  EXPECT_EQ(json::parse(out[3].data), json::parse(R"({"type":"said","text":"Sab theek."})"));
  auto audio = fake.connections()[0].messages("realtimeInput");
  ASSERT_EQ(audio.size(), 1u);  // the empty frame sent nothing
  EXPECT_EQ(audio[0]["realtimeInput"]["audio"]["mimeType"], "audio/pcm;rate=16000");
  EXPECT_EQ(base64::decode(audio[0]["realtimeInput"]["audio"]["data"].get<std::string>()), pcm_in);
  std::lock_guard<std::mutex> g(mu);
  EXPECT_EQ(remembered, (std::vector<std::pair<std::string, std::string>>{{"kya haal hai", "Sab theek."}}));
}

TEST_F(LiveSession, HushMutesTheRestOfTheAnswerButNotItsTranscript) {
  LiveScript s;
  s.steps = {LiveStep::wait("clientContent"), LiveStep::message(FakeLive::audio("AAAA")),
             LiveStep::message(FakeLive::said("Hello.")), LiveStep::message(FakeLive::turn_complete()),
             LiveStep::message(FakeLive::audio("BBBB"))};
  fake.push(s);
  start();
  ASSERT_TRUE(page->wait_for("ready"));
  page->push_text({{"type", "hush"}});
  page->push_text({{"type", "text"}, {"text", "  hello there  "}});
  ASSERT_TRUE(page->wait_for("turn_end"));
  ASSERT_TRUE(page->wait_frames(5));
  finish();
  EXPECT_EQ(page->kinds(), (std::vector<std::string>{"ready", "heard", "said", "turn_end", "<audio>"}));
  EXPECT_EQ(turns(0), std::vector<std::string>{"hello there"});
}

TEST_F(LiveSession, AnInterruptionDropsTheUnfinishedAnswerAndWordsHeardWithAToolCallComeFirst) {
  json both = FakeLive::tool_call(json::array({{{"id", "1"}, {"name", "no_such_tool"}}}));
  both["serverContent"] = {{"inputTranscription", {{"text", "ruko"}}}};
  LiveScript s;
  s.steps = {LiveStep::message(FakeLive::said("Half of an ")), LiveStep::message({{"serverContent", {{"interrupted", true}}}}),
             LiveStep::message(both), LiveStep::message(FakeLive::said("Stopped.")),
             LiveStep::message(FakeLive::turn_complete())};
  fake.push(s);
  start();
  ASSERT_TRUE(page->wait_for("turn_end"));
  finish();
  EXPECT_EQ(page->kinds(), (std::vector<std::string>{"ready", "interrupted", "heard", "work", "tool", "work", "said",
                                                     "turn_end"}));
  EXPECT_EQ(page->of_type("heard")[0]["text"], "ruko");
  EXPECT_EQ(page->of_type("said")[0]["text"], "Stopped.");
}

TEST_F(LiveSession, AConnectHookTakesEveryAttemptInsteadOfTheNetwork) {
  std::vector<std::pair<std::string, json>> seen;
  live::CONNECT_FN = [&](const std::string& model, const json& config) -> std::shared_ptr<live::Session> {
    seen.emplace_back(model, config);
    if (seen.size() < 3) throw live::Error("ConnectionError", "HTTP 429 from the service");  // not a quota word
    throw live::Error("ClientError", "429 RESOURCE_EXHAUSTED");
  };
  start();
  ASSERT_TRUE(page->wait_for("fallback"));
  finish();
  live::CONNECT_FN = nullptr;
  EXPECT_EQ(fake.count(), 0u);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "gemini-3.8-live");
  EXPECT_TRUE(seen[0].second.contains("sessionResumption"));
  EXPECT_FALSE(seen[1].second.contains("sessionResumption"));
  EXPECT_EQ(seen[2].first, "gemini-2.5-flash-native-audio-latest");
  EXPECT_EQ(page->of_type("fallback")[0]["why"], "Live voice is out of free quota for now -- tap WORK to continue.");
}

class LiveTools : public LiveSession {
 protected:
  void call(const std::string& name, const json& args, LiveScript s = {}) {
    s.steps.insert(s.steps.begin(),
                   LiveStep::message(FakeLive::tool_call(json::array({{{"id", "c1"}, {"name", name}, {"args", args}}}))));
    fake.push(s);
    start();
    ASSERT_TRUE(page->wait_for("ready"));
  }
  std::string response(size_t i = 0) {
    fake.wait([&](const auto& c) { return !c.empty() && c[0].messages("toolResponse").size() > i; });
    json r = message(0, "toolResponse", i);
    return r.is_null() ? "" : r["toolResponse"]["functionResponses"][0]["response"]["result"].get<std::string>();
  }
};

TEST_F(LiveTools, AMessageWaitsForAYesAndRunsOnceWhenItComes) {
  int runs = 0;
  agent::TOOLS.bind("whatsapp_message", [&](const json&) {
    ++runs;
    return std::string("Message sent to Papa, sir.");
  });
  call("whatsapp_message", {{"to", "Papa"}, {"message", "main late hoon"}});
  EXPECT_TRUE(text::startswith(response(), "NOT DONE YET -- "));
  ASSERT_TRUE(page->wait_for("confirm"));
  EXPECT_EQ(page->of_type("confirm")[0],
            json::parse(R"({"type":"confirm","name":"whatsapp_message","args":{"to":"Papa","message":"main late hoon"}})"));
  EXPECT_EQ(runs, 0);
  page->push_text({{"type", "text"}, {"text", "haan bhej do"}});
  page->push_text({{"type", "text"}, {"text", "haan"}});  // a second yes finds nothing waiting
  ASSERT_TRUE(fake.wait_message(0, "clientContent", "He said yes."));
  ASSERT_TRUE(fake.wait([](const auto& c) { return !c.empty() && c[0].messages("clientContent").size() >= 3; }));
  finish();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(turns(0), (std::vector<std::string>{
                          "[SYSTEM, not the user] He said yes. Result: Message sent to Papa, sir.. Tell him exactly this "
                          "in one short line.",
                          "haan bhej do", "haan"}));
  EXPECT_EQ(page->of_type("tool")[0]["result"], "Message sent to Papa, sir.");
}

TEST_F(LiveTools, ANoCancelsAndNothingRuns) {
  int runs = 0;
  agent::TOOLS.bind("whatsapp_message", [&](const json&) {
    ++runs;
    return std::string("sent");
  });
  call("whatsapp_message", {{"to", "Papa"}, {"message", "main late hoon"}});
  ASSERT_TRUE(page->wait_for("confirm"));
  page->push_text({{"type", "text"}, {"text", "do not send"}});
  ASSERT_TRUE(page->wait_for("tool"));
  EXPECT_EQ(page->of_type("tool")[0]["result"], "Cancelled -- nothing was sent.");
  ASSERT_TRUE(fake.wait_message(0, "clientContent", "He said no."));
  finish();
  EXPECT_EQ(runs, 0);
}

TEST_F(LiveTools, ASlowToolStartsInTheBackgroundAndItsResultComesAsANote) {
  HeldTool vision;
  vision.result = "Notepad is open.";
  agent::TOOLS.bind("vision_task", vision.fn());
  call("vision_task", {{"goal", "open notepad"}});
  EXPECT_EQ(response(),
            "STARTED -- this takes a while and runs in the background. Tell him in a few words that you are on it; "
            "never say it is done until the [SYSTEM] Result line arrives.");
  ASSERT_TRUE(vision.wait_called());
  ASSERT_TRUE(page->wait_for("work", 2));
  EXPECT_EQ(page->of_type("work")[1]["on"], true);  // still running after the message
  vision.release();
  ASSERT_TRUE(fake.wait_message(0, "clientContent", "Result of vision_task"));
  finish();
  EXPECT_EQ(page->of_type("tool").at(0), json::parse(R"({"type":"tool","name":"vision_task","result":"Notepad is open."})"));
  EXPECT_EQ(page->of_type("work").back()["on"], false);
  EXPECT_EQ(turns(0), std::vector<std::string>{"[SYSTEM, not the user] Result of vision_task: Notepad is open.. Tell "
                                               "him truthfully in one short line."});
}

TEST_F(LiveTools, AnInlineRunPastItsBudgetGoesOnAndPingsAreAnsweredMeanwhile) {
  live::INLINE_BUDGET = 0.3;
  HeldTool web;
  web.result = "Gold is at 7,000 rupees a gram.";
  agent::TOOLS.bind("web_answer", web.fn());
  LiveScript s;
  s.steps = {LiveStep::pinging()};
  call("web_answer", {{"question", "gold rate"}}, s);
  ASSERT_TRUE(web.wait_called());
  // The tool still holds the model relay: the client's own reader answers the ping.
  ASSERT_TRUE(fake.wait([](const auto& c) { return !c.empty() && c[0].pongs >= 1; }));
  EXPECT_TRUE(text::startswith(response(), "STARTED -- this is taking a while"));
  web.release();
  ASSERT_TRUE(fake.wait_message(0, "clientContent", "Result of web_answer: Gold is at 7,000 rupees a gram."));
  finish();
  EXPECT_EQ(page->of_type("tool").size(), 1u);
}

TEST_F(LiveTools, AFinalResultAnswersTheSameCallAgainWithinAMinute) {
  int runs = 0;
  agent::TOOLS.bind("web_answer", [&](const json&) { return "It is sunny. (" + std::to_string(++runs) + ")"; });
  int failures = 0;
  agent::TOOLS.bind("see_screen", [&](const json&) -> std::string {
    ++failures;
    throw std::runtime_error("no screen");
  });
  json c = {{"id", "a"}, {"name", "web_answer"}, {"args", {{"question", "weather"}}}};
  json f = {{"id", "f"}, {"name", "see_screen"}, {"args", json::object()}};
  LiveScript s;
  s.steps = {LiveStep::message(FakeLive::tool_call(json::array({c, c, {{"id", "b"}, {"name", "no_such_tool"}}, f, f})))};
  fake.push(s);
  start();
  ASSERT_TRUE(fake.wait([](const auto& c) { return !c.empty() && c[0].messages("toolResponse").size() == 1; }));
  finish();
  json r = message(0, "toolResponse")["toolResponse"]["functionResponses"];
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], json::parse(R"j({"id":"a","name":"web_answer","response":{"result":"It is sunny. (1)"}})j"));
  EXPECT_EQ(r[1]["response"]["result"], "Already done a moment ago: It is sunny. (1)");
  EXPECT_EQ(r[2]["response"]["result"], "Unknown tool no_such_tool.");
  EXPECT_EQ(runs, 1);
  // A run that failed is no finished action: the same call runs again.
  EXPECT_EQ(r[4]["response"]["result"], r[3]["response"]["result"]);
  EXPECT_EQ(failures, 2);
}

TEST_F(LiveSession, AResumableConnectionIsResumedThreeTimesThenTheFourthShortOneFallsBack) {
  for (int i = 0; i < 4; ++i) {
    LiveScript s;
    s.steps = {LiveStep::message(FakeLive::resumption("h" + std::to_string(i))), LiveStep::closing(1011, "Internal error")};
    fake.push(s);
  }
  start();
  ASSERT_TRUE(page->wait_for("fallback"));
  finish();
  EXPECT_EQ(fake.count(), 4u);
  EXPECT_EQ(page->kinds(), (std::vector<std::string>{"ready", "ready", "ready", "ready", "fallback"}));
  EXPECT_EQ(page->of_type("fallback")[0]["why"],
            "Live voice stopped (LiveClosed(1011, 'Internal error')) -- tap WORK to continue.");
  EXPECT_EQ(message(3, "setup")["setup"]["sessionResumption"]["handle"], "h2");
}

TEST_F(LiveSession, ACleanCloseIsReconnectedThreeTimesThenTheFourthShortOneFallsBack) {
  ScopedEnv traced{"VANTORIX_TEST", std::nullopt};
  trace::testing::fresh(paths::data("trace.log"));
  for (int i = 0; i < 4; ++i) {
    LiveScript s;
    s.steps = {LiveStep::closing(1000, "")};  // no resumption handle ever
    fake.push(s);
  }
  start();
  ASSERT_TRUE(page->wait_for("fallback"));
  finish();
  EXPECT_EQ(fake.count(), 4u);
  EXPECT_EQ(page->kinds(), (std::vector<std::string>{"ready", "ready", "ready", "ready", "fallback"}));
  EXPECT_EQ(page->of_type("fallback")[0]["why"], "Live voice stopped (LiveClosed(1000, '')) -- tap WORK to continue.");
  std::ifstream in(paths::data("trace.log"));
  std::stringstream log;
  log << in.rdbuf();
  for (const char* line : {"### LIVE: reconnecting (1)", "### LIVE: reconnecting (2)", "### LIVE: reconnecting (3)"})
    EXPECT_TRUE(text::contains(log.str(), line)) << line;
  EXPECT_FALSE(text::contains(log.str(), "### LIVE: reconnecting (4)"));
}

TEST_F(LiveSession, WithoutAHandleALostConnectionFallsBackAtOnce) {
  LiveScript s;
  s.steps = {LiveStep::dropping()};
  fake.push(s);
  start();
  ASSERT_TRUE(page->wait_for("fallback"));
  finish();
  EXPECT_EQ(fake.count(), 1u);
  EXPECT_EQ(page->of_type("fallback")[0]["why"], "Could not reach Live voice (internet?) -- tap WORK to continue.");
}

TEST_F(LiveSession, ANewerPageEndsTheOlderOneSilently) {
  start();
  ASSERT_TRUE(page->wait_for("ready"));
  auto second = std::make_shared<Page>();
  start(second);
  ASSERT_TRUE(second->wait_for("ready"));
  ASSERT_TRUE(fake.wait([](const auto& c) { return c.size() == 2 && c[0].ended; }));
  EXPECT_EQ(page->kinds(), std::vector<std::string>{"ready"});
  second->push_text({{"type", "stop"}});
  finish();
  EXPECT_EQ(second->kinds(), std::vector<std::string>{"ready"});
  EXPECT_EQ(fake.count(), 2u);
}

TEST_F(LiveSession, TheGreetingIsAskedForOnceWhenThePageAndTheSettingsWantIt) {
  live::DEVICES_FN = [] { return 1; };
  start({{"type", "start"}, {"intro", true}});
  ASSERT_TRUE(fake.wait_message(0, "clientContent", "Vantorix is starting up."));
  finish();
  live::DEVICES_FN = nullptr;
  auto t = turns(0);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_TRUE(text::startswith(t[0], "[SYSTEM, not the user] Vantorix is starting up. Say this startup intro exactly, "
                                     "in your manner, then wait for him: Allow me to introduce myself."));
  EXPECT_TRUE(text::contains(t[0], "Phone link, secured."));
}

TEST_F(LiveSession, TheGreetingTellsOfThePhonesThePhoneLayerLists) {
  fakes::FakeAdb adb;
  adb.devices({{"S1", "device"}});
  start({{"type", "start"}, {"intro", true}});
  ASSERT_TRUE(fake.wait_message(0, "clientContent", "Vantorix is starting up."));
  finish();
  auto t = turns(0);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_TRUE(text::contains(t[0], "Phone link, secured."));
  EXPECT_EQ(adb.lines(), std::vector<std::string>({"devices"}));
}

TEST_F(LiveTools, NoiseAndTheGuardRefuseBeforeAnythingRunsButReadOnlyToolsStillRun) {
  int sent = 0;
  agent::TOOLS.bind("whatsapp_message", [&](const json&) {
    ++sent;
    return std::string("sent");
  });
  agent::TOOLS.bind("web_answer", [](const json&) { return std::string("Sunny."); });
  LiveScript s;
  s.steps = {LiveStep::message(FakeLive::heard("ありがとう ございます")),
             LiveStep::message(FakeLive::tool_call(json::array(
                 {{{"id", "1"}, {"name", "whatsapp_message"}, {"args", {{"to", "Papa"}, {"message", "hi"}}}},
                  {{"id", "2"}, {"name", "web_answer"}, {"args", {{"question", "weather"}}}},
                  {{"id", "3"}, {"name", "pc_type"}, {"args", {{"text", "x"}}}}})))};
  fake.push(s);
  seams::Scoped<seams::PhoneMode> guards(seams::phone_mode);
  guards->tool_blocked = [](const std::string& name) {
    return name == "pc_type" ? std::string("Phone mode is on, sir -- that is a PC action.") : std::string();
  };
  start();
  ASSERT_TRUE(fake.wait([](const auto& c) { return !c.empty() && c[0].messages("toolResponse").size() == 1; }));
  finish();
  json r = message(0, "toolResponse")["toolResponse"]["functionResponses"];
  EXPECT_TRUE(text::startswith(r[0]["response"]["result"].get<std::string>(),
                               "IGNORED -- what was heard ('ありがとう ございます') is not his language;"));
  EXPECT_EQ(r[1]["response"]["result"], "Sunny.");
  EXPECT_EQ(r[2]["response"]["result"], "Phone mode is on, sir -- that is a PC action.");
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(page->of_type("confirm").empty());
}

TEST_F(LiveTools, TheSameCallRepeatedAfterWordsThatNameTheActionRunsIt) {
  int runs = 0;
  agent::TOOLS.bind("whatsapp_message", [&](const json&) { return "Sent (" + std::to_string(++runs) + ")."; });
  json c = {{"id", "1"}, {"name", "whatsapp_message"}, {"args", {{"to", "Papa"}, {"message", "hi"}}}};
  LiveScript s;
  s.steps = {LiveStep::wait("do it"), LiveStep::message(FakeLive::tool_call(json::array({c})))};
  call("whatsapp_message", c["args"], s);
  ASSERT_TRUE(page->wait_for("confirm"));
  page->push_text({{"type", "text"}, {"text", "do it"}});  // neither yes nor no: only marks it heard
  EXPECT_EQ(response(1), "Sent (1).");
  finish();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(text::startswith(response(0), "NOT DONE YET -- "));
}

TEST_F(LiveTools, AYesLaterThanNinetySecondsRunsNothingAndSaysTheRequestExpired) {
  struct Case {
    double after;
    int runs;
  } cases[] = {{89.0, 1}, {90.5, 0}};
  size_t conn = 0;
  for (const auto& k : cases) {
    std::atomic<double> clock{1000.0};
    live::CLOCK_FN = [&] { return clock.load(); };
    int runs = 0;
    agent::TOOLS.bind("whatsapp_message", [&](const json&) {
      ++runs;
      return std::string("Sent.");
    });
    page = std::make_shared<Page>();
    call("whatsapp_message", {{"to", "Papa"}, {"message", "hi"}});
    ASSERT_TRUE(page->wait_for("confirm"));
    clock = 1000.0 + k.after;
    page->push_text({{"type", "text"}, {"text", "haan"}});
    ASSERT_TRUE(fake.wait([&](const auto& c) {
      return c.size() > conn && !c[conn].messages("clientContent").empty() &&
             text::contains(c[conn].messages("clientContent").back().dump(), "\"haan\"");
    }));
    finish();
    live::CLOCK_FN = nullptr;
    EXPECT_EQ(runs, k.runs) << k.after;
    std::vector<std::string> t = turns(conn);
    ASSERT_EQ(t.size(), 2u) << k.after;
    EXPECT_EQ(text::contains(t[0], "That request expired -- nothing was done."), k.runs == 0) << t[0];
    EXPECT_EQ(page->of_type("heard").size(), 1u);
    ++conn;
  }
}

TEST_F(LiveTools, AfterAReconnectTheModelHearsWhatIsStillRunningAndGetsItsResult) {
  live::CLOCK_FN = [] { return 5000.0; };
  HeldTool vision;
  vision.result = "Tapped it.";
  agent::TOOLS.bind("vision_task", vision.fn());
  LiveScript s;
  s.steps = {LiveStep::message(FakeLive::resumption("h1")), LiveStep::wait("toolResponse"),
             LiveStep::closing(1000, "")};
  call("vision_task", {{"goal", "tap the red button"}}, s);
  ASSERT_TRUE(vision.wait_called());
  ASSERT_TRUE(fake.wait_message(1, "clientContent", "Connection resumed."));
  vision.release();
  ASSERT_TRUE(fake.wait_message(1, "clientContent", "Result of vision_task: Tapped it."));
  finish();
  live::CLOCK_FN = nullptr;
  EXPECT_EQ(turns(1).at(0), "[SYSTEM, not the user] Connection resumed. Still running: vision_task (0 s). Do not say "
                            "it is done until its [SYSTEM] Result line arrives.");
  EXPECT_EQ(message(1, "setup")["setup"]["sessionResumption"]["handle"], "h1");
  EXPECT_EQ(page->kinds().front(), "ready");
  EXPECT_TRUE(page->of_type("fallback").empty());
}

TEST_F(LiveSession, OnlyConnectionsEndingWithinAMinuteOfTheirReadyCountTowardsTheFallback) {
  struct Case {
    double lasted;
    bool falls_back;  // after the fourth connection
  } cases[] = {{61.0, false}, {60.0, true}};
  for (const auto& k : cases) {
    std::atomic<double> clock{10000.0};
    live::CLOCK_FN = [&] { return clock.load(); };
    for (int i = 0; i < 5; ++i) {
      LiveScript s;
      s.steps = {LiveStep::message(FakeLive::resumption("h")), LiveStep::wait("GO"), LiveStep::closing(1011, "x")};
      fake.push(s);
    }
    page = std::make_shared<Page>();
    start();
    for (size_t n = 1; n <= 5; ++n) {
      if (k.falls_back && n == 5) break;
      ASSERT_TRUE(page->wait_for("ready", n)) << k.lasted << " " << n;
      clock = clock + k.lasted;
      page->push_text({{"type", "text"}, {"text", "GO"}});
    }
    if (k.falls_back) {
      ASSERT_TRUE(page->wait_for("fallback"));
      EXPECT_EQ(page->of_type("ready").size(), 4u);
    } else {
      ASSERT_TRUE(page->wait_for("ready", 6));  // the default script stays open
      EXPECT_TRUE(page->of_type("fallback").empty());
      page->push_text({{"type", "stop"}});
    }
    finish();
    live::CLOCK_FN = nullptr;
  }
}

TEST_F(LiveTools, APageThatLeavesDuringAnInlineRunEndsAtOnceAndTheRunFinishesUnseen) {
  HeldTool web;
  agent::TOOLS.bind("web_answer", web.fn());
  call("web_answer", {{"question", "gold rate"}});
  ASSERT_TRUE(web.wait_called());
  auto left = std::chrono::steady_clock::now();
  finish();  // well inside the 8 s the inline wait would take
  EXPECT_LT(std::chrono::steady_clock::now() - left, 6s);
  web.release();
  live::join_tool_runs();
  EXPECT_TRUE(page->of_type("tool").empty());
  EXPECT_TRUE(fake.connections()[0].messages("toolResponse").empty());
}

class LiveModels : public LiveSession {
 protected:
  void models(const json& list) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << json{{"models", list}}.dump();
  }
  void TearDown() override {
    LiveSession::TearDown();
    std::error_code ec;
    std::filesystem::remove(file, ec);
    live::ATTEMPT_LIMIT = std::chrono::milliseconds(15000);
  }
  std::filesystem::path file = paths::memory("live.json");
};

TEST_F(LiveModels, EachModelIsTriedWithResumptionThenWithoutInListOrder) {
  models({"m1", "m2"});
  fake.push(LiveScript::refusing(1008, "resumption not allowed"));
  fake.push(LiveScript::upgrade_refused(404));
  start();
  ASSERT_TRUE(page->wait_for("ready"));
  finish();
  auto conns = fake.connections();
  ASSERT_EQ(conns.size(), 3u);
  EXPECT_EQ(conns[0].messages("setup")[0]["setup"]["model"], "models/m1");
  EXPECT_TRUE(conns[1].messages("setup").empty());  // refused at the upgrade
  json third = conns[2].messages("setup")[0]["setup"];
  EXPECT_EQ(third["model"], "models/m2");
  EXPECT_TRUE(third.contains("sessionResumption"));
  EXPECT_EQ(page->of_type("ready")[0]["model"], "m2");
}

TEST_F(LiveModels, AModelThatTakesOnlyThePlainSetupGetsNoResumption) {
  models({"m1"});
  fake.push(LiveScript::refusing(1007, "invalid argument"));
  start();
  ASSERT_TRUE(page->wait_for("ready"));
  finish();
  json second = message(1, "setup")["setup"];
  EXPECT_FALSE(second.contains("sessionResumption"));
  EXPECT_FALSE(second.contains("contextWindowCompression"));
}

TEST_F(LiveModels, NoModelOrASilentServiceEndsInTheFallback) {
  models(json::array());
  start();
  ASSERT_TRUE(page->wait_for("fallback"));
  finish();
  EXPECT_EQ(fake.count(), 0u);
  EXPECT_EQ(page->of_type("fallback")[0]["why"], "Live voice stopped (RuntimeError('no live model')) -- tap WORK to continue.");

  models({"m1"});
  live::ATTEMPT_LIMIT = std::chrono::milliseconds(300);
  fake.push(LiveScript::silent_setup());
  fake.push(LiveScript::silent_setup());
  page = std::make_shared<Page>();
  start();
  ASSERT_TRUE(page->wait_for("fallback"));
  finish();
  EXPECT_EQ(fake.count(), 2u);
  EXPECT_EQ(page->of_type("fallback")[0]["why"], "Could not reach Live voice (internet?) -- tap WORK to continue.");
}

}  // namespace
