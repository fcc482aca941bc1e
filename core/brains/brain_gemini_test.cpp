// Gemini's generateContent client against the scripted loopback server.
#include "base/json.h"
#include "core/brains/brain_gemini.h"

#include "core/brains/testing/brains_env.h"
#include "tests/fakes/cloud_replies.h"
#include "tests/fakes/script_http.h"

namespace {

using brain_gemini::Client;
using brains::testing::BrainsTest;

class Gemini : public BrainsTest {
 protected:
  void SetUp() override {
    BrainsTest::SetUp();
    set("gemini_base_url", fake.base() + "/");
  }
  fakes::ScriptedHttp fake;
};

TEST_F(Gemini, TheRequestCarriesTheKeyOnlyInItsHeader) {
  fake.push(fakes::Reply::of(json{
      {"candidates", json::array({{{"content", {{"role", "model"},
                                               {"parts", json::array({{{"text", "Hel"}},
                                                                      {{"text", "thinking"}, {"thought", true}},
                                                                      {{"text", "lo."}},
                                                                      {{"functionCall", {{"name", "open_website"}, {"args", {{"site", "x"}}}}}},
                                                                      {{"functionCall", {{"name", "phone_count"}}}}})}}}}})},
      {"usageMetadata", {{"promptTokenCount", 12}, {"candidatesTokenCount", 3}}}}));
  Client c("AIza-client-key-000000", 20000);
  brain_gemini::Config cfg;
  cfg.system = "be brief";
  cfg.tools = {{"open_website", "Open a site.", {{"site", "STRING", true}}},
               {"write_document", "Write.", {{"topic", "STRING", true}, {"words", "INTEGER", false}}},
               {"phone_count", "Count.", {}}};
  json contents = json::array({{{"role", "user"},
                                {"parts", json::array({{{"text", "hi"}}, brain_gemini::audio_part("RIFF")})}}});
  auto r = c.generate("models/gemini-x?y", contents, cfg);
  EXPECT_EQ(r.text, "Hello.");
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].name, "open_website");
  EXPECT_EQ(r.calls[0].args, json({{"site", "x"}}));
  EXPECT_FALSE(r.calls[1].args.has_value());
  EXPECT_EQ(r.usage, json({{"prompt_token_count", 12}, {"candidates_token_count", 3}}));

  auto req = fake.requests().at(0);
  EXPECT_EQ(req.path, "/v1beta/models/gemini-x%3Fy:generateContent");
  EXPECT_EQ(req.query, "");
  EXPECT_EQ(req.header("x-goog-api-key"), "AIza-client-key-000000");
  json body = req.json_body();
  EXPECT_EQ(body["systemInstruction"], json({{"parts", json::array({{{"text", "be brief"}}})}}));
  EXPECT_EQ(body["contents"][0]["parts"][1], json({{"inlineData", {{"mimeType", "audio/wav"}, {"data", "UklGRg=="}}}}));
  const json& decls = body["tools"][0]["functionDeclarations"];
  EXPECT_EQ(decls[1]["parameters"],
            json({{"type", "OBJECT"}, {"properties", {{"topic", {{"type", "STRING"}}}, {"words", {{"type", "INTEGER"}}}}},
                  {"required", json::array({"topic"})}}));
  EXPECT_FALSE(decls[2].contains("parameters"));
  // A plain text is one user turn; no tools, no tool config.
  fake.push(fakes::Reply::of(json::object()));
  auto empty = c.generate("m", "just text");
  EXPECT_FALSE(empty.text.has_value());
  json plain = fake.requests().at(1).json_body();
  EXPECT_EQ(plain, json({{"contents", json::array({{{"role", "user"}, {"parts", json::array({{{"text", "just text"}}})}}})}}));
}

TEST_F(Gemini, TheBodySentIsTheRequestBodyByteForByteAsTheToolsChange) {
  fake.handle([](const fakes::Recorded&) { return fakes::Reply::of(json::object()); });
  Client c("AIza-client-key-000000", 20000);
  brain_gemini::Config small;
  small.system = "be brief \u2713";
  small.max_output_tokens = 50;
  small.tools = {{"open_website", "Open a site.", {{"site", "STRING", true}}}, {"phone_count", "Count.", {}}};
  c.generate("m", "hi \u00e9", small);
  EXPECT_EQ(fake.requests().at(0).body,
            R"({"contents":[{"role":"user","parts":[{"text":"hi \u00e9"}]}],)"
            R"("systemInstruction":{"parts":[{"text":"be brief \u2713"}]},"generationConfig":{"maxOutputTokens":50},)"
            R"("tools":[{"functionDeclarations":[{"name":"open_website","description":"Open a site.","parameters":)"
            R"({"type":"OBJECT","properties":{"site":{"type":"STRING"}},"required":["site"]}},)"
            R"({"name":"phone_count","description":"Count."}]}],"toolConfig":{"functionCallingConfig":{"mode":"AUTO"}}})");

  // A table the size of the work mode's, then the same table changed in each way a declaration can.
  brain_gemini::Config big;
  big.system = std::string(6000, 's') + "\n\"quoted\" \u0928\u092e\u0938\u094d\u0924\u0947";
  for (int i = 0; i < 80; ++i)
    big.tools.push_back({"tool_" + std::to_string(i), std::string(300, 'd'),
                         {{"a", "STRING", true}, {"n", "INTEGER", false}, {"b", "BOOLEAN", i % 2 == 0}}});
  std::vector<brain_gemini::Config> configs = {big, big};
  configs.emplace_back(big).tools[5].description += " more";
  configs.emplace_back(big).tools[7].params[2].required = !big.tools[7].params[2].required;
  configs.emplace_back(big).tools[9].params.push_back({"extra", "STRING", true});
  configs.emplace_back(big).tools.pop_back();
  configs.emplace_back(big).tools[0].name = "renamed";
  configs.emplace_back(big).tools[3].params[0].type = "INTEGER";
  configs.emplace_back(big).tools.clear();
  configs.push_back(big);
  configs.push_back(brain_gemini::Config{});
  json contents = json::array({{{"role", "user"}, {"parts", json::array({{{"text", "open youtube"}}})}},
                               {{"role", "model"}, {"parts", json::array({{{"text", "Done."}}})}},
                               {{"role", "user"}, {"parts", json::array({brain_gemini::audio_part("RIFF....")})}}});
  for (size_t i = 0; i < configs.size(); ++i) {
    c.generate("m", contents, configs[i]);
    EXPECT_EQ(fake.requests().back().body, http::dump_ascii(brain_gemini::_request_body(contents, configs[i])))
        << "config " << i;
  }
}

// The system text's fixed head is escaped once and kept; the bytes sent stay those of the whole
// text escaped at once, wherever the head ends and whatever it holds.
TEST_F(Gemini, TheSystemTextWithAKeptHeadIsSentAsTheWholeText) {
  fake.handle([](const fakes::Recorded&) { return fakes::Reply::of(json::object()); });
  Client c("AIza-client-key-000000", 20000);
  const std::string head = "Rules: \"quote\" \\ back\nline\t\u0928\u092e\u0938\u094d\u0924\u0947 \U0001F600 \x01";
  const std::string broken = std::string("bad \xff\xfe tail \xe0\xa4");  // not UTF-8, cut inside a character
  struct Case {
    std::string system;
    std::size_t fixed;
  };
  const std::vector<Case> cases = {
      {head + " SITUATION: front is 'x'", head.size()},
      {head + " SITUATION: front is 'y'", head.size()},  // the same head again, another tail
      {head + "\u00e9", head.size() + 1},                 // the head ends inside a character
      {head, head.size()},                               // no tail
      {head + " tail", 0},
      {head, head.size() + 5},                           // longer than the text
      {broken + " and more", broken.size()},
      {broken + "\xa8 rest", broken.size()},             // the tail finishes the head's last character
      {"\xe0\xa4\xa8 starts whole", 3},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    brain_gemini::Config cfg;
    cfg.system = cases[i].system;
    cfg.system_fixed = cases[i].fixed;
    c.generate("m", "hi", cfg);
    EXPECT_EQ(fake.requests().back().body, http::dump_ascii(brain_gemini::_request_body("hi", cfg))) << "case " << i;
  }
}

// The turns are written as they come; the bytes stay those of the service-form tree.
TEST_F(Gemini, TheTurnsSentAreTheRequestBodyByteForByteWhateverTheirShape) {
  fake.handle([](const fakes::Recorded&) { return fakes::Reply::of(json::object()); });
  Client c("AIza-client-key-000000", 20000);
  const json text_turn = {{"role", "model"}, {"parts", json::array({{{"text", "Done \"quoted\" \u0928\n"}}})}};
  const std::vector<json> cases = {
      "one plain text",
      json::array(),
      json::array({text_turn, text_turn}),
      json::array({{{"parts", json::array({{{"text", "no role"}}})}}}),  // a user turn
      json::array({{{"role", 7}, {"parts", "not a list"}}}),
      json::array({"a bare text", 12, nullptr, json::object()}),
      json::array({{{"role", "user"},
                    {"parts", json::array({"bare", 3, {{"text", "t"}, {"x", {{"inline_data", 1}}}},
                                           {{"inline_data", {{"mime_type", "audio/wav"}, {"data", "UklG"}, {"z", 1}}},
                                            {"text", "after"}},
                                           {{"inline_data", "not an object"}}})}}}),
      json::object({{"role", "user"}}),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    c.generate("m", cases[i]);
    EXPECT_EQ(fake.requests().back().body, http::dump_ascii(brain_gemini::_request_body(cases[i], {}))) << "case " << i;
  }
}

TEST_F(Gemini, AnAnswerNestedTooDeepIsAFailureNotACrash) {
  Client c("AIza-client-key-000000", 20000);
  const std::string deep = R"({"candidates": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  fake.push(fakes::Reply::text(200, deep));
  EXPECT_THROW(c.generate("m", "hi"), std::runtime_error);
  fake.push(fakes::Reply::text(500, deep));
  EXPECT_THROW(c.generate("m", "hi"), brain_gemini::ServiceError);
}

TEST_F(Gemini, FailuresNameTheStatusWordsTheAgentSortsBy) {
  Client c("AIza-client-key-000000", 20000);
  struct Case {
    fakes::Reply reply;
    std::string what;
  };
  const Case cases[] = {
      {fakes::gemini_error(429, "RESOURCE_EXHAUSTED", "Quota exceeded for AIza-client-key-000000"),
       "429 RESOURCE_EXHAUSTED. Quota exceeded for ***"},
      {fakes::gemini_error(503, "UNAVAILABLE", "The model is overloaded."), "503 UNAVAILABLE. The model is overloaded."},
      {fakes::Reply::text(504, "gateway"), "504 DEADLINE_EXCEEDED. gateway"},
  };
  for (const auto& cs : cases) {
    fake.push(cs.reply);
    try {
      c.generate("m", "hi");
      ADD_FAILURE() << cs.what;
    } catch (const brain_gemini::ServiceError& e) {
      EXPECT_EQ(std::string(e.what()), cs.what);
    }
  }
  set("gemini_base_url", "http://127.0.0.1:1");
  try {
    c.generate("m", "hi");
    ADD_FAILURE();
  } catch (const brain_gemini::ConnectError& e) {
    EXPECT_NE(std::string(e.what()).find("connection refused"), std::string::npos) << e.what();
  }
  set("gemini_base_url", fake.base());
  fake.push(fakes::Reply{200, "{}", "application/json", {}, std::chrono::milliseconds(1500)});
  Client quick("AIza-client-key-000000", 300);
  try {
    quick.generate("m", "hi");
    ADD_FAILURE();
  } catch (const brain_gemini::TimeoutError& e) {
    EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Client(" ", 1000), std::invalid_argument);
  EXPECT_THROW(Client("AIza\nx", 1000), std::invalid_argument);
}

}  // namespace
