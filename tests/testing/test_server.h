#pragma once
// Test harness: the application served on 127.0.0.1 at a free port with a known session
// token, a temporary data folder for the whole test process, and small HTTP and WebSocket
// clients.
//
//     e2e::testing::TestServer srv;                              // developer mode, page from web/
//     auto r = srv.post("/api/command", R"({"text":"hi"})"); // with the session cookie
//     EXPECT_EQ(r.status, 200);
//     EXPECT_EQ(r.json()["reply"], "...");
//     auto anon = srv.get("/", /*with_cookie=*/false);       // 403
//     auto ws = srv.ws("/ws/live");                          // WebSocket client
//
// Options pick release mode, a page store of the test's own, an Agent of the test's own, and
// extra routes (added after the application's own).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "server/serve.h"
#include "server/server.h"

namespace e2e::testing {

namespace fs = std::filesystem;
using server::HeaderList;

// This process's temporary data folder. The first call makes it and points VANTORIX_DATA at
// it; throws std::logic_error when the data folder was fixed elsewhere before.
const fs::path& data_dir();

// The source tree (VTX_SOURCE_DIR from ctest, else the program folder).
fs::path source_dir();

struct HttpReply {
  int status = 0;
  HeaderList headers;  // names in lower case
  std::string body;
  std::optional<std::string> header(std::string_view name) const;
  // Every Set-Cookie header.
  std::vector<std::string> set_cookies() const;
  nlohmann::ordered_json json() const;  // throws when the body is not JSON
};

// One request on a new connection to 127.0.0.1:port; `target` is sent exactly as given, with
// "Host: 127.0.0.1:<port>" unless `headers` name a host.
HttpReply http(unsigned short port, const std::string& method, const std::string& target,
               const std::string& body = "", const HeaderList& headers = {});

// Sends `bytes` exactly as they are on a new connection, then (with `end_sending`) ends the
// sending side, and returns all the server sent until it closed (at most 10 s).
std::string exchange(unsigned short port, const std::string& bytes, bool end_sending = true);

class WsClient {
 public:
  struct Message {
    enum Type { text, binary, closed, timeout } type = closed;
    std::string data;
  };
  // Connects and sends the handshake; status() is 101 when it was accepted, else the HTTP
  // status of the refusal (0 when nothing answered).
  WsClient(unsigned short port, const std::string& target, const HeaderList& headers = {});
  ~WsClient();
  int status() const;
  // The refusal's body when the handshake was declined.
  const std::string& refusal_body() const;
  void send_text(const std::string& data);
  void send_binary(const std::string& data);
  Message read(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The close code sent by the server (after read() gave `closed`), 0 when none.
  int close_code() const;
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class TestServer {
 public:
  static constexpr const char* TOKEN = "t3st-T0ken_0123456789abcdefghijklmnopqrstuv";  // 43 characters

  struct Options {
    std::string token = TOKEN;               // "" leaves the session unset
    bool release = false;
    std::optional<fs::path> here;            // default source_dir()
    std::optional<server::AssetLookup> bundle;
    std::shared_ptr<agent::Agent> agent;     // default: a new Agent
    std::function<void(server::App&, server::Context&)> extra_routes;
    unsigned pool_threads = 8;
  };

  TestServer();
  explicit TestServer(Options options);
  ~TestServer();

  unsigned short port() const;
  const std::string& token() const { return token_; }
  std::string cookie() const { return std::string(server::SESSION_COOKIE) + "=" + token_; }
  server::Module& module() { return *module_; }
  server::Context& ctx() { return module_->ctx; }
  server::Server& http_server() { return *http_; }

  HttpReply request(const std::string& method, const std::string& target, const std::string& body = "",
                    HeaderList headers = {}, bool with_cookie = true);
  HttpReply get(const std::string& target, bool with_cookie = true) {
    return request("GET", target, "", {}, with_cookie);
  }
  HttpReply post(const std::string& target, const std::string& body = "", bool with_cookie = true) {
    return request("POST", target, body, {{"Content-Type", "application/json"}}, with_cookie);
  }
  std::unique_ptr<WsClient> ws(const std::string& target, bool with_cookie = true);

 private:
  std::string token_;
  std::unique_ptr<server::Module> module_;
  std::unique_ptr<server::Server> http_;
};

}  // namespace e2e::testing
