/*
 * Checks both Bedrock routes against a scripted HTTP server: the signature and shape of the
 * Converse request, the parsing of its reply, and whether a failure ends the call or moves on to
 * the bearer token. The fixture sets only the endpoint, so a test picks the route by adding the
 * key pair, a token or both before it calls ask. Replies are queued in the order the requests use
 * them up, and the recorded requests are examined afterwards. The last test converts tool specs
 * without any server.
 */
#include "core/brains/brain_bedrock.h"

#include <gtest/gtest.h>

#include "core/brains/testing/brains_env.h"

namespace {

using fakes::Reply;
using fakes::ScriptedHttp;

// The middle turn has the role "model", which must arrive as "assistant" in the request.
const std::vector<brains::Turn> kHello = {{"user", "hello"}, {"model", "hi sir"}, {"user", "open notes"}};
const std::vector<brains::ToolSpec> kTools = {{"open_app", "opens an app", {{"name", "name"}}}};
// Made-up credentials in the shape AWS uses.
const std::string kAccess = "AKIDEXAMPLE0000TEST";
const std::string kSecret = "wJduwSHvpUTMJ/W9BITOR+cHyLmqNYZPQEHTS83";

// Only output.message.content affects the answer; the role and stopReason are there for a
// realistic shape.
json converse_reply(const json& content) {
  return {{"output", {{"message", {{"role", "assistant"}, {"content", content}}}}}, {"stopReason", "end_turn"}};
}

json chat_reply(const std::string& text) {
  return {{"choices", json::array({{{"message", {{"content", text}}}}})}};
}

class Bedrock : public brains::testing::BrainsTest {
 protected:
  void SetUp() override {
    BrainsTest::SetUp();
    set("bedrock_base_url", fake.base());
  }
  // Kept out of SetUp because the presence of a pair is what sends ask down the signed route.
  void keys() {
    set("bedrock_access_key", kAccess);
    set("bedrock_secret_key", kSecret);
  }
  ScriptedHttp fake;
};

TEST_F(Bedrock, NothingConfigured) {
  EXPECT_FALSE(brain_bedrock::available());
  set("bedrock_access_key", kAccess);  // a key id alone is no pair
  EXPECT_FALSE(brain_bedrock::available());
  try {
    brain_bedrock::ask("", kHello);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no bedrock credential is configured");
  }
  EXPECT_EQ(fake.count(), 0u);
}

TEST_F(Bedrock, ConverseRequestIsSignedAndShaped) {
  keys();
  set("bedrock_region", "eu-west-3");
  set("bedrock_model", "us.vendor.model-v1:0");
  // The tool call sits between two text blocks, so this covers joining the text across it as well
  // as trimming the end.
  fake.push(Reply::of(converse_reply(json::parse(
      R"([{"text":"Opening "},{"toolUse":{"toolUseId":"t1","name":"open_app","input":{"name":"notes"}}},{"text":"notes.  "}])"))));
  auto a = brain_bedrock::ask("be brief", kHello, kTools, 321);
  EXPECT_EQ(a.text, "Opening notes.");
  ASSERT_EQ(a.calls.size(), 1u);
  EXPECT_EQ(a.calls[0].name, "open_app");
  EXPECT_EQ(a.calls[0].args, json({{"name", "notes"}}));

  auto r = fake.requests().at(0);
  // The colon must arrive escaped, in the same form in which the path was signed.
  EXPECT_EQ(r.path, "/model/us.vendor.model-v1%3A0/converse");
  std::string why;
  EXPECT_TRUE(fakes::sigv4_valid(r, kAccess, kSecret, "eu-west-3", "bedrock", &why)) << why;
  // Guards the checker itself: one that accepted any signature would also pass the check above.
  EXPECT_FALSE(fakes::sigv4_valid(r, kAccess, "wrong-secret", "eu-west-3", "bedrock"));
  EXPECT_EQ(r.header("Authorization")->find(kSecret), std::string::npos);

  // The system prompt appears only in its own field, not among the messages, and each plain text
  // is wrapped in a list of blocks.
  EXPECT_EQ(r.json_body(), json::parse(R"({
    "messages":[{"role":"user","content":[{"text":"hello"}]},{"role":"assistant","content":[{"text":"hi sir"}]},
                {"role":"user","content":[{"text":"open notes"}]}],
    "inferenceConfig":{"maxTokens":321,"temperature":0.4},
    "system":[{"text":"be brief"}],
    "toolConfig":{"tools":[{"toolSpec":{"name":"open_app","description":"opens an app",
      "inputSchema":{"json":{"type":"object","properties":{"name":{"type":"string","description":"name"}},"required":[]}}}}]}})"));
}

TEST_F(Bedrock, ConverseReplyShapes) {
  keys();
  // A reply without any output is an empty answer, not an error.
  fake.push(Reply::of(json::object()));
  auto a = brain_bedrock::ask("", kHello);
  EXPECT_EQ(a.text, "");
  EXPECT_TRUE(a.calls.empty());
  fake.push(Reply::of(converse_reply(json::parse(R"([{"toolUse":{"name":"stop"}}])"))));
  a = brain_bedrock::ask("", kHello);
  ASSERT_EQ(a.calls.size(), 1u);
  EXPECT_EQ(a.calls[0].args, json::object());
  // This second request had neither a system prompt nor tools, so both fields are left out instead
  // of being sent empty.
  EXPECT_FALSE(fake.requests().at(1).json_body().contains("system"));
  EXPECT_FALSE(fake.requests().at(1).json_body().contains("toolConfig"));
}

TEST_F(Bedrock, ThrottlingIsAQuotaErrorAndTheBearerPathIsNotTried) {
  keys();
  set("bedrock_token", "bearer-token-value");
  Reply r = Reply::of({{"message", "Too many tokens, please wait."}}, 429);
  // The error name is in the header only; the part before the first colon is what marks this as a
  // quota refusal.
  r.headers = {{"x-amzn-ErrorType", "ThrottlingException:http://internal.amazon.com/coral/com.amazon.bedrock/"}};
  fake.push(r);
  try {
    brain_bedrock::ask("", kHello);
    FAIL();
  } catch (const brains::QuotaError& e) {
    EXPECT_NE(std::string(e.what()).find("ThrottlingException: Too many tokens"), std::string::npos) << e.what();
  }
  // One request although a token is configured: a second one would mean the bearer route was
  // tried.
  EXPECT_EQ(fake.count(), 1u);
}

TEST_F(Bedrock, AccessKeyFailureFallsBackToTheToken) {
  keys();
  set("bedrock_token", "bearer-token-value");
  // Here the name comes from the body, after the '#', since the reply has no error header.
  fake.push(Reply::of({{"__type", "com.amazon#ValidationException"}, {"message", "bad model"}}, 400));
  fake.push(Reply::of(chat_reply("from bearer")));
  testing::internal::CaptureStdout();
  EXPECT_EQ(brain_bedrock::ask("", kHello).text, "from bearer");
  std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 tests for a prefix, so whatever follows on the line does not matter.
  EXPECT_EQ(out.rfind("[bedrock iam] AwsError: ValidationException: bad model", 0), 0u) << out;
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].path, "/openai/v1/chat/completions");
  EXPECT_EQ(reqs[1].header("Authorization").value_or(""), "Bearer bearer-token-value");
  EXPECT_EQ(reqs[1].json_body()["model"], "deepseek.v3.2");

  // Without a token the access-key failure itself leaves ask.
  set("bedrock_token", "");
  // Nothing names this error, so it becomes "HttpError500", which contains neither throttling word
  // and therefore stays an AwsError.
  fake.push(Reply::of({{"message", "boom"}}, 500));
  testing::internal::CaptureStdout();
  EXPECT_THROW(brain_bedrock::ask("", kHello), brain_bedrock::AwsError);
  // The failure is logged even when it is also thrown to the caller.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("[bedrock iam] ", 0), 0u);
}

TEST_F(Bedrock, BearerPathRetriesWithoutToolsOn404) {
  env("AWS_BEARER_TOKEN_BEDROCK", "env-token");
  settings({{"bedrock_token", "   "}});  // spaces count as empty: the variable serves
  EXPECT_EQ(brain_bedrock::_token(), "env-token");
  // On this route a 404 also leads to the repeat without tools, not just a 400.
  fake.push(Reply::text(404, "tools not supported"));
  fake.push(Reply::of(chat_reply("plain")));
  EXPECT_EQ(brain_bedrock::ask("", kHello, kTools).text, "plain");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_TRUE(reqs[0].json_body().contains("tools"));
  EXPECT_FALSE(reqs[1].json_body().contains("tools"));

  // Without tools there is nothing to drop, so the same status is final after one request.
  fake.push(Reply::text(404, "no such model"));
  try {
    brain_bedrock::ask("", kHello);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "bedrock 404: no such model");
  }
  fake.push(Reply::text(400, "x"));
  // This answers the repeat, whose refusal is mapped like that of a first request.
  fake.push(Reply::text(429, "slow"));
  EXPECT_THROW(brain_bedrock::ask("", kHello, kTools), brains::QuotaError);
}

TEST_F(Bedrock, RegionPicksTheRuntimeHost) {
  set("bedrock_base_url", "");
  // With no endpoint and no region set, the default region forms the host.
  EXPECT_EQ(brain_bedrock::_url(), "https://bedrock-runtime.us-east-1.amazonaws.com/openai/v1/chat/completions");
  set("bedrock_region", "ap-south-1");
  EXPECT_EQ(brain_bedrock::_url(), "https://bedrock-runtime.ap-south-1.amazonaws.com/openai/v1/chat/completions");
  // A region that would move the token to another host is refused.
  set("bedrock_region", "evil.example/#");
  EXPECT_THROW(brain_bedrock::_url(), std::runtime_error);
}

TEST(BedrockTools, Conversion) {
  // The first spec has no description and null parameters, so its name stands in and its
  // properties are an empty object. The second has 1000 characters of description, of which 900
  // are kept.
  auto t = brain_bedrock::_as_tools({{"a", "", nullptr}, {"b", std::string(1000, 'x'), {{"p", "p"}, {"q", "q"}}}});
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]["function"]["description"], "a");
  EXPECT_EQ(t[0]["function"]["parameters"], json::parse(R"({"type":"object","properties":{},"required":[]})"));
  EXPECT_EQ(t[1]["function"]["description"].get<std::string>().size(), 900u);
  EXPECT_EQ(t[1]["function"]["parameters"]["properties"].begin().key(), "p");
  // The empty array is what lets ask leave the "tools" field out.
  EXPECT_TRUE(brain_bedrock::_as_tools({}).empty());
}

}  // namespace
