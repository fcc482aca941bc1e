/*
 * Drives the Groq back-end against a scripted local HTTP server and checks what it sends, returns
 * and throws. A test sets the settings, pushes replies in the order the requests will take them,
 * makes the call, then reads the recorded requests. Pauses of refused models outlive a single
 * call, so tests of waits move the fixture's clock instead of sleeping. Most tests go through ask,
 * which tries the models in turn; others call _post, _headers or _unpack directly to check one
 * step without that ladder.
 */
#include "core/brains/brain_groq.h"

#include <gtest/gtest.h>

#include "base/json_io.h"

#include "core/brains/testing/brains_env.h"

namespace {

using fakes::Reply;
using fakes::ScriptedHttp;

const std::vector<brains::Turn> kHello = {{"user", "hello"}};

// Fills the path that brains::unpack reads, choices[0].message.content. There is no tool_calls
// member, so such a reply gives an answer without calls.
json chat_reply(const std::string& text) {
  return {{"choices", json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})}};
}

// Gives each test its own server, a configured key and a clock that stands still until the test
// moves it.
class Groq : public brains::testing::BrainsTest {
 protected:
  // The base SetUp has to run first: it unsets the settings and clears the pauses, so run last it
  // would undo the base URL set here. The URL ends in a slash on purpose; RequestBodyAndHeaders
  // expects the path to hold a single slash there.
  void SetUp() override {
    BrainsTest::SetUp();
    set("groq_key", "gsk_testkeyABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    set("groq_base_url", fake.base() + "/openai/v1/");
    // The lambda holds a pointer to this fixture. The base TearDown puts wall_clock::now back, so
    // the pointer is not used after the test ends.
    brain_groq::NOW_FN = [this] { return now; };
  }
  // The model of each request in order of arrival, which shows the path taken down the ladder.
  std::vector<std::string> asked_models() {
    std::vector<std::string> out;
    for (const auto& r : fake.requests()) out.push_back(r.json_body()["model"]);
    return out;
  }
  ScriptedHttp fake;
  // Seconds, as blocked_for counts them. Tests add to it to let a pause run down.
  double now = 1'000'000.0;
};

// The configured model moves to the front and is not repeated further down: a built-in one leaves
// three models, an outside one is added to them and gives 1 + 3 = 4.
TEST_F(Groq, LadderFollowsTheConfiguredModel) {
  set("groq_model", "openai/gpt-oss-20b");
  EXPECT_EQ(brain_groq::models(),
            (std::vector<std::string>{"openai/gpt-oss-20b", "openai/gpt-oss-120b", "qwen/qwen3.8-27b"}));
  set("groq_model", "  other/model  ");
  EXPECT_EQ(brain_groq::model(), "other/model");
  EXPECT_EQ(brain_groq::models().size(), 4u);
}

TEST_F(Groq, ListedModelsAreTrimmedAndAnEmptyListPausesEverything) {
  settings({{"groq_models", {"a", " b ", ""}}});
  EXPECT_EQ(brain_groq::models(), (std::vector<std::string>{"a", "b"}));
  // A list with nothing but blanks counts as configured and empty; it does not fall back to the
  // built-in ladder.
  settings({{"groq_models", {" ", ""}}});
  EXPECT_TRUE(brain_groq::models().empty());
  try {
    brain_groq::ask("", kHello);
    // FAIL() records the failure and returns from the test; it throws nothing, so the handler
    // below cannot swallow it.
    FAIL();
  } catch (const brains::QuotaError& e) {
    // With no model there is no pause to measure, and the text still names the minimum of 1
    // minute.
    EXPECT_STREQ(e.what(), "all groq models are paused, back in 1 minute(s)");
  }
  EXPECT_EQ(fake.count(), 0u);
}

// The wait is read from the refusal's wording: minutes and seconds add up (2 * 60 + 30.5 = 150.5)
// and case is ignored. Hours, milliseconds and malformed numbers give 0, the same as no phrase at
// all.
TEST_F(Groq, RetryAfterAndLimitKind) {
  const std::vector<std::pair<std::string, double>> waits = {
      {"Rate limit reached. Please try again in 7.5s. Need more tokens?", 7.5},
      {"please try again in 2m30.5s", 150.5},
      {"TRY AGAIN IN 45S", 45.0},
      {"try again in 1h2m3s", 0.0},
      {"try again in 700ms", 0.0},
      {"try again in 1.2.3s", 0.0},
      {"no phrase here", 0.0},
      {"", 0.0}};
  for (const auto& [t, want] : waits) EXPECT_DOUBLE_EQ(brain_groq::_retry_after(t), want) << t;

  EXPECT_EQ(brain_groq::limit_kind("Limit on tokens per day (TPD)"), "din");
  EXPECT_EQ(brain_groq::limit_kind("requests per minute (RPM): limit 30"), "minute");
  // The day limit wins when a text names both kinds.
  EXPECT_EQ(brain_groq::limit_kind("both RPM and TPD"), "din");
  EXPECT_EQ(brain_groq::limit_kind("something else"), "");
}

TEST_F(Groq, QuotaRefusalPausesTheModelForTheNamedWait) {
  set("groq_model", "openai/gpt-oss-20b");
  // The first reply goes to the configured model and the second to the next one, so a single ask
  // uses up both.
  fake.push(Reply::text(429, "Rate limit reached on tokens per minute. Please try again in 2m30.5s."));
  fake.push(Reply::of(chat_reply("from the second")));
  auto a = brain_groq::ask("", kHello);
  EXPECT_EQ(a.text, "from the second");
  EXPECT_DOUBLE_EQ(brain_groq::blocked_for("openai/gpt-oss-20b"), 150.5);
  EXPECT_DOUBLE_EQ(brain_groq::blocked_for("openai/gpt-oss-120b"), 0.0);

  // 149.5 of the 150.5 seconds pass, so the first model is still paused for 1 second and the next
  // ask goes straight to the second model. That makes three requests in all: two from the first
  // ask, one from this one.
  now += 149.5;
  EXPECT_NEAR(brain_groq::blocked_for("openai/gpt-oss-20b"), 1.0, 1e-9);
  fake.push(Reply::of(chat_reply("again")));
  EXPECT_EQ(brain_groq::ask("", kHello).text, "again");
  EXPECT_EQ(asked_models(), (std::vector<std::string>{"openai/gpt-oss-20b", "openai/gpt-oss-120b",
                                                      "openai/gpt-oss-120b"}));
  now += 1.0;
  EXPECT_DOUBLE_EQ(brain_groq::blocked_for("openai/gpt-oss-20b"), 0.0);
}

TEST_F(Groq, EveryModelRefusedThenEveryModelPaused) {
  set("groq_model", "openai/gpt-oss-20b");
  // The waits are 300, 150 and 150 seconds; the last is written in minutes to go through the other
  // form.
  fake.push(Reply::text(429, "first: try again in 300s"));
  fake.push(Reply::text(429, "second: try again in 150s"));
  fake.push(Reply::text(429, "third: try again in 2m30s"));
  try {
    brain_groq::ask("", kHello);
    FAIL();
  } catch (const brains::QuotaError& e) {
    // When the models refuse within this same call, the last refusal's own text comes out. The
    // "paused" text is for a later call that finds no model open.
    EXPECT_STREQ(e.what(), "third: try again in 2m30s");
  }
  EXPECT_EQ(fake.count(), 3u);
  // The steps add up on one clock. After 91 seconds the pauses have 209, 59 and 59 seconds left,
  // and the soonest sets the text. At the start, 150 seconds is 2.5 minutes and is reported as 2.
  for (double later : {0.0, 91.0}) {
    now += later;
    try {
      brain_groq::ask("", kHello);
      FAIL();
    } catch (const brains::QuotaError& e) {
      // soonest 150 s away -> 2 minutes; 59 s away -> at least 1
      EXPECT_STREQ(e.what(), later == 0.0 ? "all groq models are paused, back in 2 minute(s)"
                                          : "all groq models are paused, back in 1 minute(s)");
    }
  }
  // Still the three requests of the first ask: a call that finds the whole ladder paused sends
  // nothing.
  EXPECT_EQ(fake.count(), 3u);
}

// A 429 without a readable wait still moves this call on to the next model, but the refused model
// stays open for the next call.
TEST_F(Groq, RefusalWithoutAWaitPausesNothing) {
  fake.push(Reply::text(429, "quota"));
  fake.push(Reply::of(chat_reply("ok")));
  EXPECT_EQ(brain_groq::ask("", kHello).text, "ok");
  EXPECT_DOUBLE_EQ(brain_groq::blocked_for(brain_groq::models()[0]), 0.0);
}

TEST_F(Groq, KeyRefusedStopsTheLadder) {
  fake.push(Reply::text(401, "Invalid API Key"));
  try {
    brain_groq::ask("", kHello);
    FAIL();
  } catch (const brains::QuotaError&) {
    // QuotaError is also a runtime_error, so its handler has to stand first; below the general one
    // it would not be reached.
    FAIL() << "not a quota error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "groq key is wrong or disabled: Invalid API Key");
  }
  EXPECT_EQ(fake.count(), 1u);
}

// A 400 whose text speaks of tools is answered by one more request without them. Both requests
// name the same model, so this retry is not a step down the ladder.
TEST_F(Groq, ToolRefusalIsAskedAgainWithoutTools) {
  std::vector<brains::ToolSpec> tools = {{"open_app", "", {{"name", "name"}}}};
  fake.push(Reply::text(400, "{\"error\":{\"message\":\"tool calling is not supported\"}}"));
  fake.push(Reply::of(chat_reply("plain answer")));
  auto a = brain_groq::ask("sys", kHello, tools);
  EXPECT_EQ(a.text, "plain answer");
  EXPECT_TRUE(a.calls.empty());
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_TRUE(reqs[0].json_body().contains("tools"));
  EXPECT_FALSE(reqs[1].json_body().contains("tools"));
  EXPECT_EQ(reqs[0].json_body()["model"], reqs[1].json_body()["model"]);

  // Without "tool" in the refusal the error leaves at once.
  fake.push(Reply::text(400, "bad request"));
  try {
    brain_groq::ask("sys", kHello, tools);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "groq 400: bad request");
  }
  // Two requests from the first ask and one from the second: a plain 400 leads neither to a retry
  // without tools nor to another model.
  EXPECT_EQ(fake.count(), 3u);
}

TEST_F(Groq, RequestBodyAndHeaders) {
  fake.push(Reply::of(chat_reply("  hi there  ")));
  std::string long_system(9000, 's');
  std::string long_turn(9000, 't');
  // Six turns, one of them empty and left out, plus the system text make the six messages expected
  // below. Only "model" becomes "assistant"; the roles "assistant", "tool" and "system" are not
  // kept and count as the user.
  std::vector<brains::Turn> turns = {{"user", "one"},    {"model", "two"}, {"assistant", "three"},
                                     {"tool", ""},        {"system", "four"}, {"user", long_turn}};
  std::vector<brains::ToolSpec> tools = {{"open_app", std::string(1000, 'd'), {{"name", "name"}, {"where", "where"}}},
                                         {"stop", "", nullptr}};
  auto a = brain_groq::ask(long_system, turns, tools, 55);
  EXPECT_EQ(a.text, "hi there");

  auto r = fake.requests().at(0);
  EXPECT_EQ(r.path, "/openai/v1/chat/completions");
  EXPECT_EQ(r.header("Authorization").value_or(""), "Bearer gsk_testkeyABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_EQ(r.header("Accept").value_or(""), "application/json");
  EXPECT_EQ(r.header("Content-Type").value_or(""), "application/json");
  // rfind with position 0 is a prefix test, so the libcurl version after the slash is left open.
  EXPECT_EQ(r.header("User-Agent").value_or("").rfind("ostrel/1.0 (+vantorix; libcurl/", 0), 0u);

  json b = r.json_body();
  std::vector<std::string> keys;
  for (auto it = b.begin(); it != b.end(); ++it) keys.push_back(it.key());
  // The order counts here: json keeps keys as they were inserted, and the byte-for-byte test below
  // rests on that order.
  EXPECT_EQ(keys, (std::vector<std::string>{"model", "messages", "max_tokens", "temperature", "tools"}));
  EXPECT_EQ(b["max_tokens"], 55);
  EXPECT_EQ(b["temperature"], 0.4);
  const json& m = b["messages"];
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0]["role"], "system");
  // The 9000-character system text is cut to 8000, while the user turn of the same length goes out
  // whole.
  EXPECT_EQ(m[0]["content"].get<std::string>().size(), 8000u);
  std::vector<std::string> roles;
  for (const auto& x : m) roles.push_back(x["role"]);
  EXPECT_EQ(roles, (std::vector<std::string>{"system", "user", "assistant", "user", "user", "user"}));
  EXPECT_EQ(m[5]["content"].get<std::string>().size(), 9000u);

  json t0 = b["tools"][0];
  EXPECT_EQ(t0["type"], "function");
  EXPECT_EQ(t0["function"]["description"].get<std::string>().size(), 900u);
  EXPECT_EQ(t0["function"]["parameters"],
            json::parse(R"({"type":"object","properties":{"name":{"type":"string","description":"name"},)"
                        R"("where":{"type":"string","description":"where"}},"required":[]})"));
  // An empty description is replaced by the tool's name, and null parameters become an empty
  // properties object.
  EXPECT_EQ(b["tools"][1]["function"]["description"], "stop");
  EXPECT_EQ(b["tools"][1]["function"]["parameters"]["properties"], json::object());
}

TEST_F(Groq, TheBodySentIsTheChatRequestByteForByteAsTheToolsChange) {
  // A handler answers however many requests come, so no reply has to be pushed for each table
  // below.
  fake.handle([](const fakes::Recorded&) { return Reply::of(chat_reply("ok")); });
  brain_groq::ask("be brief \u2713", kHello, {{"open_app", "Open.", {{"name", "app name"}}}}, 40);
  std::string model = fake.requests().at(0).json_body()["model"];
  EXPECT_EQ(fake.requests().at(0).body,
            R"({"model":")" + model + R"(","messages":[{"role":"system","content":"be brief \u2713"},)"
            R"({"role":"user","content":"hello"}],"max_tokens":40,"temperature":0.4,"tools":[{"type":"function",)"
            R"("function":{"name":"open_app","description":"Open.","parameters":{"type":"object","properties":)"
            R"({"name":{"type":"string","description":"app name"}},"required":[]}}}]})");

  // What the body was made of before its tool list was kept: the same bytes, call after call.
  auto today = [&](std::string_view sys, const std::vector<brains::Turn>& turns,
                   const std::vector<brains::ToolSpec>& specs, int max_tokens) {
    json body = {{"model", model}, {"messages", brains::messages(sys, turns)}, {"max_tokens", max_tokens},
                 {"temperature", 0.4}};
    json tools = brain_groq::_as_tools(specs);
    if (!tools.empty()) body["tools"] = tools;
    return http::dump_ascii(body);
  };
  std::vector<brains::ToolSpec> big;
  for (int i = 0; i < 80; ++i)
    big.push_back({"tool_" + std::to_string(i), std::string(300, 'd'), {{"a", "first"}, {"b", "second"}}});
  // The same table twice, then one change at a time to a description, the parameters, a name and
  // the length, then no tools, then the first table again. Tool bytes left over from an earlier
  // call would show up as a difference. emplace_back returns the new copy, so `big` itself stays
  // unchanged.
  std::vector<std::vector<brains::ToolSpec>> tables = {big, big};
  tables.emplace_back(big)[4].description += " more";
  tables.emplace_back(big)[6].parameters["c"] = "third";
  tables.emplace_back(big)[8].name = "renamed";
  tables.emplace_back(big).pop_back();
  tables.emplace_back();
  tables.push_back(big);
  std::vector<brains::Turn> turns = {{"user", "open youtube"}, {"model", "Done."}, {"user", "\u0928\u092e\u0938\u094d\u0924\u0947"}};
  for (size_t i = 0; i < tables.size(); ++i) {
    brain_groq::ask("system text", turns, tables[i], 300);
    EXPECT_EQ(fake.requests().back().body, today("system text", turns, tables[i], 300)) << "table " << i;
  }
}

TEST_F(Groq, NothingIsSentWithoutKeyOrTurns) {
  // The empty turn is dropped, which leaves a system message alone, and that is not enough to ask
  // with.
  EXPECT_THROW(brain_groq::ask("system", {{"user", ""}}), std::invalid_argument);
  EXPECT_THROW(brain_groq::ask("", {}), std::invalid_argument);
  set("groq_key", "");
  try {
    brain_groq::ask("", kHello);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "groq key is not configured");
  }
  EXPECT_EQ(fake.count(), 0u);
}

// Calls _post directly, so each status is seen as its own error without the ladder moving on to
// another model.
TEST_F(Groq, ServiceErrorsAndTransportFailures) {
  fake.push(Reply::text(429, std::string(1000, 'q')));
  try {
    brain_groq::_post("/chat/completions", json::object(), 5);
    FAIL();
  } catch (const brains::QuotaError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(300, 'q'));
  }
  fake.push(Reply::text(403, "forbidden"));
  // The inner handler checks the text and throws on; the outer EXPECT_THROW fails if nothing was
  // thrown at all.
  EXPECT_THROW(
      {
        try {
          brain_groq::_post("/x", json::object(), 5);
        } catch (const brains::ServiceError& e) {
          EXPECT_STREQ(e.what(), "groq key is wrong or disabled: forbidden");
          throw;
        }
      },
      brains::ServiceError);
  // The byte \xff is not valid UTF-8 and comes out as U+FFFD, the three bytes EF BF BD.
  fake.push(Reply::text(404, "no such \xff path"));
  try {
    brain_groq::_post("/x", json::object(), 5);
    FAIL();
  } catch (const brains::ServiceError& e) {
    EXPECT_STREQ(e.what(), "groq 404: no such \xEF\xBF\xBD path");
  }
  // A service that repeats the key back does not get it into the error text.
  fake.push(Reply::text(500, "bad key gsk_testkeyABCDEFGHIJKLMNOPQRSTUVWXYZ012345 given"));
  try {
    brain_groq::_post("/x", json::object(), 5);
    FAIL();
  } catch (const brains::ServiceError& e) {
    EXPECT_EQ(std::string(e.what()).find("gsk_test"), std::string::npos) << e.what();
  }
  // A success with an HTML body is the JSON reader's failure, not a service error.
  fake.push(Reply::text(200, "<html>hi</html>"));
  try {
    brain_groq::_post("/x", json::object(), 5);
    FAIL();
  } catch (const brains::ServiceError&) {
    FAIL() << "not a service error";
  } catch (const json_io::NotJson&) {
  }
  // So is a body nested far deeper than any answer.
  fake.push(Reply::text(200, std::string(100000, '[') + std::string(100000, ']')));
  // The brackets match, so the text is well-formed JSON and its depth alone makes the reader
  // refuse it.
  EXPECT_THROW(brain_groq::_post("/x", json::object(), 5), json_io::NotJson);
  // No connection: a transport failure, and the ladder stops there.
  int port;
  {
    // Borrows a free port and closes its server at the end of the block, so that nothing listens
    // there when ask connects.
    ScriptedHttp gone;
    port = gone.port();
  }
  set("groq_base_url", "http://127.0.0.1:" + std::to_string(port) + "/openai/v1");
  EXPECT_THROW(brain_groq::ask("", kHello), http::TransportError);
}

TEST_F(Groq, DevanagariBodyTravelsEscaped) {
  fake.push(Reply::of(chat_reply("ok")));
  std::string hindi = "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87";
  brain_groq::ask("", {{"user", hindi}});
  auto r = fake.requests().at(0);
  EXPECT_NE(r.body.find("\\u0928"), std::string::npos);
  EXPECT_EQ(r.json_body()["messages"][0]["content"], hindi);
}

TEST_F(Groq, HeadersWithExtras) {
  EXPECT_EQ(brain_groq::_headers().size(), 3u);
  // An extra header with a known name replaces the default and goes last, so the count stays 3.
  // Content-Type is not among the defaults and makes it 4.
  auto h = brain_groq::_headers({{"Accept", "text/plain"}});
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[2], (std::pair<std::string, std::string>{"Accept", "text/plain"}));
  EXPECT_EQ(brain_groq::_headers({{"Content-Type", "x"}}).size(), 4u);
}

TEST_F(Groq, SettingsAccessors) {
  // "auto" and "none" in any case mean no fixed language; other values are trimmed and put in
  // lower case.
  const std::vector<std::pair<std::string, std::string>> langs = {
      {"", ""}, {" AUTO ", ""}, {"None", ""}, {" Hi ", "hi"}, {"en", "en"}};
  for (const auto& [v, want] : langs) {
    set("groq_stt_language", v);
    EXPECT_EQ(brain_groq::stt_language(), want) << v;
  }
  EXPECT_EQ(brain_groq::stt_model(), "whisper-large-v3-turbo");
  EXPECT_EQ(brain_groq::model(), "openai/gpt-oss-120b");
  EXPECT_TRUE(brain_groq::available());
  // Vision has no default model: it needs both a configured vision model and a key.
  EXPECT_FALSE(brain_groq::vision_available());
  set("groq_vision_model", " vis ");
  EXPECT_TRUE(brain_groq::vision_available());
  set("groq_key", "");
  // With the setting empty, the key comes from this variable, trimmed.
  env("GROQ_API_KEY", "  from-env  ");
  EXPECT_EQ(brain_groq::key(), "from-env");
  env("GROQ_API_KEY", "");
  EXPECT_FALSE(brain_groq::available());
  EXPECT_FALSE(brain_groq::vision_available());
}

// A plain TEST, since reading a reply needs neither the server nor the settings.
TEST(GroqUnpack, ReplyShapes) {
  EXPECT_EQ(brain_groq::_unpack(json::object()).text, "");
  EXPECT_TRUE(brain_groq::_unpack({{"choices", json::array()}}).calls.empty());
  json data = json::parse(R"({"choices":[{"message":{"content":null,"tool_calls":[
      {"function":{"name":"a","arguments":"{\"x\":1}"}},
      {"function":{"name":"b","arguments":"not json"}},
      {"function":{"name":"c","arguments":"[1,2]"}},
      {"function":{"name":"d"}},
      {"function":{"arguments":"{}"}},
      {"function":{"name":"","arguments":"{}"}}]}}]})");
  auto a = brain_groq::_unpack(data);
  EXPECT_EQ(a.text, "");
  // Six calls go in and four come out: the one without a name and the one with an empty name are
  // dropped. Arguments that are bad, not an object or missing do not drop a call; they leave it
  // with an empty object.
  ASSERT_EQ(a.calls.size(), 4u);
  EXPECT_EQ(a.calls[0].name, "a");
  EXPECT_EQ(a.calls[0].args, json({{"x", 1}}));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(a.calls[i].args, json::object()) << i;
  EXPECT_ANY_THROW(brain_groq::_unpack({{"choices", json::array({"not an object"})}}));
  // Arguments nested far deeper than any tool's are no arguments.
  json deep = {{"choices", {{{"message", {{"tool_calls", {{{"function",
      {{"name", "a"}, {"arguments", "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}"}}}}}}}}}}}};
  auto d = brain_groq::_unpack(deep);
  ASSERT_EQ(d.calls.size(), 1u);
  EXPECT_EQ(d.calls[0].args, json::object());
}

TEST_F(Groq, VisionRequest) {
  EXPECT_THROW(brain_groq::see("png", "what?"), std::runtime_error);
  EXPECT_EQ(fake.count(), 0u);
  set("groq_vision_model", "vis-model");
  fake.push(Reply::of(chat_reply(" a cat ")));
  // Seven bytes encode to twelve base64 characters, the last two being padding. The empty question
  // is still sent as a text part.
  EXPECT_EQ(brain_groq::see("PNGDATA", ""), "a cat");
  json b = fake.requests().at(0).json_body();
  EXPECT_EQ(b, json::parse(R"({"model":"vis-model","max_tokens":300,"temperature":0,"messages":[{"role":"user",
      "content":[{"type":"text","text":""},{"type":"image_url","image_url":{"url":"data:image/png;base64,UE5HREFUQQ=="}}]}]})"));
  // json compares 0 and 0.0 as equal, so the comparison above would not notice a floating-point
  // zero.
  EXPECT_TRUE(b["temperature"].is_number_integer());

  // A reply with tool calls and no text gives an empty answer here, not an error.
  fake.push(Reply::of(json::parse(
      R"({"choices":[{"message":{"content":null,"tool_calls":[{"function":{"name":"x","arguments":"{}"}}]}}]})")));
  EXPECT_EQ(brain_groq::see("P", "q", 50), "");
  EXPECT_EQ(fake.requests().at(1).json_body()["max_tokens"], 50);
  // A refusal for quota pauses no model.
  fake.push(Reply::text(429, "try again in 9s"));
  EXPECT_THROW(brain_groq::see("P", "q"), brains::QuotaError);
  EXPECT_DOUBLE_EQ(brain_groq::blocked_for("vis-model"), 0.0);
}

}  // namespace
