/*
 * Runs the Azure chat back-end against a scripted HTTP server and checks the request it sends, the
 * error each refusal becomes and the settings that make it available. The fixture points the
 * endpoint setting at that server, so a test queues replies in the order they will be used, calls
 * ask and then reads the recorded requests. Request counts show both the single repeat without
 * tools and the calls refused before anything was sent. The first test swaps the send hook
 * instead, to see the request object itself.
 */
#include "core/brains/brain_azure.h"

#include <gtest/gtest.h>

#include "core/brains/testing/brains_env.h"

namespace {

using fakes::Reply;
using fakes::ScriptedHttp;

const std::vector<brains::Turn> kHello = {{"user", "hello"}};
const std::vector<brains::ToolSpec> kTools = {{"open_app", "opens an app", {{"name", "name"}}}};

json chat_reply(const std::string& text) {
  return {{"choices", json::array({{{"message", {{"content", text}}}}})}};
}

class Azure : public brains::testing::BrainsTest {
 protected:
  void SetUp() override {
    BrainsTest::SetUp();
    set("azure_endpoint", fake.base());
    set("azure_key", "azure-test-key-0123456789abcdefABCDEF");
  }
  ScriptedHttp fake;
};

TEST_F(Azure, EndpointIsTidiedIntoTheRequestUrl) {
  set("azure_endpoint", " https://x.openai.azure.com// ");
  // Outer spaces have to go before the slashes: with the space still at the end, stripping "/"
  // would find nothing to remove.
  std::vector<http::Request> sent;
  brain_azure::SEND_FN = [&](const http::Request& r) {
    sent.push_back(r);
    http::Response resp;
    resp.status = 200;
    resp.body = chat_reply("hi").dump();
    return resp;
  };
  EXPECT_EQ(brain_azure::ask("", kHello).text, "hi");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, "https://x.openai.azure.com/openai/deployments/gpt-4o-mini/chat/completions?api-version=2024-10-21");
  // The timeout is not part of the HTTP message, so only the hook can check it.
  EXPECT_EQ(sent[0].timeout, std::chrono::seconds(40));
  // Names that could change the path or the query are escaped.
  set("azure_deployment", " my dep/../x ");
  set("azure_api_version", "1&k=v");
  // The outer spaces are trimmed before escaping and leave no %20, while the inner one does. An
  // escaped slash keeps the deployment a single path segment, and escaped "&" and "=" keep the
  // version a single query value.
  EXPECT_EQ(brain_azure::_url(),
            "https://x.openai.azure.com/openai/deployments/my%20dep%2F..%2Fx/chat/completions?api-version=1%26k%3Dv");
}

TEST_F(Azure, ToolsRefusedWith400AreDroppedOnce) {
  fake.push(Reply::text(400, "{\"error\":\"unsupported\"}"));
  fake.push(Reply::of(chat_reply("without tools")));
  auto a = brain_azure::ask("sys", kHello, kTools);
  EXPECT_EQ(a.text, "without tools");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  json first = reqs[0].json_body(), second = reqs[1].json_body();
  EXPECT_TRUE(first.contains("tools"));
  EXPECT_FALSE(second.contains("tools"));
  first.erase("tools");
  // Apart from the tools, the repeat must be the same request.
  EXPECT_EQ(first, second);

  // The repeat's own refusal is mapped like the first request's.
  fake.push(Reply::text(400, "no tools"));
  fake.push(Reply::text(429, "quota gone"));
  try {
    brain_azure::ask("sys", kHello, kTools);
    FAIL();
  } catch (const brains::QuotaError& e) {
    EXPECT_STREQ(e.what(), "quota gone");
  }
  // Two calls with two requests each; a third attempt in either would raise the count.
  EXPECT_EQ(fake.count(), 4u);
}

TEST_F(Azure, RequestShape) {
  fake.push(Reply::of(chat_reply("ok")));
  brain_azure::ask("be brief", kHello);
  auto r = fake.requests().at(0);
  EXPECT_EQ(r.target, "/openai/deployments/gpt-4o-mini/chat/completions?api-version=2024-10-21");
  EXPECT_EQ(r.header("api-key").value_or(""), "azure-test-key-0123456789abcdefABCDEF");
  EXPECT_FALSE(r.header("Authorization"));
  // With no tool specs the "tools" field is absent, not an empty array; 700 is the default of
  // max_tokens.
  EXPECT_EQ(r.json_body(), json::parse(R"({"messages":[{"role":"system","content":"be brief"},
      {"role":"user","content":"hello"}],"max_tokens":700,"temperature":0.4})"));
}

TEST_F(Azure, StatusesBecomeTheirErrors) {
  struct Case {
    int status;
    bool tools;
    const char* message;
  };
  // Each case queues a single reply. The 400 case has no tools to drop, and the 500 case has tools
  // but a status that does not ask for a repeat, so both must fail on the first answer.
  const std::vector<Case> cases = {
      {401, false, "azure key or endpoint is wrong: body"},
      {403, false, "azure key or endpoint is wrong: body"},
      {404, false, "azure deployment 'gpt-4o-mini' not found -- check the name in the portal: body"},
      {400, false, "azure 400: body"},
      {500, true, "azure 500: body"},
  };
  for (const auto& c : cases) {
    fake.push(Reply::text(c.status, "body"));
    try {
      brain_azure::ask("", kHello, c.tools ? kTools : std::vector<brains::ToolSpec>{});
      FAIL() << c.status;
    } catch (const brains::QuotaError&) {
      FAIL() << c.status;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  fake.push(Reply::text(429, std::string(2000, 'z')));
  try {
    brain_azure::ask("", kHello);
    FAIL();
  } catch (const brains::QuotaError& e) {
    // The 2000-character body is cut to 300 before it becomes the error text.
    EXPECT_EQ(std::string(e.what()), std::string(300, 'z'));
  }
  // A reply echoing the key never carries it into the error.
  fake.push(Reply::text(401, "key azure-test-key-0123456789abcdefABCDEF refused"));
  try {
    brain_azure::ask("", kHello);
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).find("azure-test-key"), std::string::npos) << e.what();
  }
}

TEST_F(Azure, AvailabilityAndFallbackVariables) {
  EXPECT_TRUE(brain_azure::available());
  set("azure_key", "");
  // An empty setting counts as not set, so the lookup goes on to the environment variable, which
  // the next step fills.
  EXPECT_FALSE(brain_azure::available());
  env("AZURE_OPENAI_API_KEY", " from-env ");
  EXPECT_EQ(brain_azure::_key(), "from-env");
  EXPECT_TRUE(brain_azure::available());
  settings({{"azure_key", "   "}});  // set, but only spaces: the variable is not consulted
  EXPECT_FALSE(brain_azure::available());
  try {
    brain_azure::ask("", kHello);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "azure endpoint or key is not configured");
  }
  EXPECT_EQ(fake.count(), 0u);
}

TEST_F(Azure, NothingToSay) {
  // Turns with empty texts count as no turns, and a system prompt alone is not enough to send.
  EXPECT_THROW(brain_azure::ask("system", {{"user", ""}, {"model", ""}}), std::invalid_argument);
  EXPECT_THROW(brain_azure::ask("", {}), std::invalid_argument);
  EXPECT_EQ(fake.count(), 0u);
}

TEST_F(Azure, TransportFailurePassesUnchanged) {
  int port;
  {
    // This server exists only to obtain a port; once it leaves the scope nothing answers there and
    // the connection fails.
    ScriptedHttp gone;
    port = gone.port();
  }
  set("azure_endpoint", "http://127.0.0.1:" + std::to_string(port));
  EXPECT_THROW(brain_azure::ask("", kHello), http::TransportError);
}

}  // namespace
