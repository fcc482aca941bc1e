#pragma once
// A scripted HTTP server on 127.0.0.1 (port chosen by the system) for tests of the cloud
// clients. It answers each request from a queue of scripted replies (or a handler), records
// every request it got, and stops when destroyed. With `Tls::self_signed` it speaks HTTPS with a
// certificate made at start that no client trusts, for certificate-failure tests.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

struct ssl_ctx_st;

namespace fakes {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Recorded {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;
  std::string query;
  Headers headers;
  std::string body;

  std::optional<std::string> header(std::string_view name) const;
  // The body parsed as JSON (throws when it is not JSON).
  json json_body() const;
  // For multipart bodies: the value of a plain form field, and the field names in order.
  std::optional<std::string> form_field(std::string_view name) const;
  std::vector<std::string> form_names() const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  Headers headers;
  std::chrono::milliseconds delay{0};  // waits this long before answering
  bool hang_up = false;  // closes the connection after answering, without saying so first
  bool no_answer = false;  // reads the request, then closes the connection without answering

  static Reply of(const json& body, int status = 200) { return Reply{status, body.dump(), "application/json", {}, {}}; }
  static Reply text(int status, std::string body) { return Reply{status, std::move(body), "text/plain", {}, {}}; }
};

enum class Tls { off, self_signed };

// Puts a new key pair and a certificate for 127.0.0.1 signed by itself, which no client trusts,
// into an OpenSSL server context (an SSL_CTX).
void use_self_signed(ssl_ctx_st* ctx);

class ScriptedHttp {
 public:
  explicit ScriptedHttp(Tls tls = Tls::off);
  ~ScriptedHttp();
  ScriptedHttp(const ScriptedHttp&) = delete;
  ScriptedHttp& operator=(const ScriptedHttp&) = delete;

  int port() const;
  std::string base() const;  // "http://127.0.0.1:<port>" (https with TLS)

  // Replies are given in the order queued; when the queue is empty the handler answers, else
  // the default reply (404 with an empty JSON object).
  void push(Reply r);
  void handle(std::function<Reply(const Recorded&)> fn);

  std::vector<Recorded> requests() const;
  size_t count() const;
  // TCP connections accepted so far.
  size_t connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The fake's own Signature V4 check: recomputes the signature of a recorded request from what
// arrived on the wire (the signed headers its Authorization names, the body's hash) with the
// secret key of that access key. `why` says what did not match.
bool sigv4_valid(const Recorded& r, std::string_view access_key, std::string_view secret_key,
                 std::string_view region, std::string_view service, std::string* why = nullptr);

}  // namespace fakes
