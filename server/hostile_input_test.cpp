// Bodies built to hurt: nesting past any stack, and objects wide enough to make a quadratic
// parse stall. Each gets its route's answer for bad input and the server goes on serving.
#include <gtest/gtest.h>

#include <string>

#include "tests/testing/test_server.h"

namespace {

using e2e::testing::TestServer;

std::string nested(int levels) {
  return R"({"text":"hi","x":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

TEST(HostileBodies, DeepNestingIsRefusedAndTheServerLives) {
  TestServer srv;
  struct Case {
    const char* path;
    int levels;
    int status;
  };
  const Case cases[] = {
      {"/api/page-state", 8600, 400},       // was walked by recursion on the loop thread
      {"/api/setup/save", 88000, 400},      // was copied by recursion on a worker
      {"/api/setup/test-key", 88000, 400},
      {"/api/command", 88000, 422},         // a route with a body model: its usual answer
      {"/api/page-state", 63, 200},         // the limit, with the object around them
  };
  for (const auto& c : cases) {
    auto r = srv.post(c.path, nested(c.levels));
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.levels << ": " << r.body;
  }
  EXPECT_EQ(srv.get("/favicon.ico").status, 204);
}

TEST(HostileBodies, NothingButWhiteSpaceMayFollowTheValue) {
  TestServer srv;
  using namespace std::string_literals;
  for (const std::string& body : {"{\"text\":\"\"}\0junk"s, "{\"text\":\"\"}\0"s, "{\"text\":\"\"}}"s}) {
    auto r = srv.post("/api/command", body);
    EXPECT_EQ(r.status, 422) << r.body;
    EXPECT_NE(r.body.find("invalid JSON"), std::string::npos) << r.body;
  }
  EXPECT_EQ(srv.post("/api/command", "{\"text\":\"\"} \r\n").json(), nlohmann::ordered_json({{"reply", ""}}));
}

TEST(HostileBodies, AWideObjectIsParsedInOnePass) {
  TestServer srv;
  std::string wide = "{";
  for (int i = 0; i < 90000; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  wide += "}";
  auto r = srv.post("/api/page-state", wide);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(srv.get("/favicon.ico").status, 204);
}

}  // namespace
