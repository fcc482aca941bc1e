/*
 * Serves scripted HTTP or HTTPS replies on loopback and keeps each request it has read for the
 * test to inspect. Connections have threads of their own, but the serving mutex lets one request
 * at a time through from recording to the written reply, while mu guards the queue, the handler
 * and the recorded requests. A queued reply goes first, then the handler, then a 404. The Recorded
 * helpers take a stored request apart, and sigv4_valid() rebuilds its signature from what arrived.
 */
#include "tests/fakes/script_http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "tests/fakes/loopback_accept.h"

namespace fakes {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Changes ASCII letters only, whatever the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// Makes a new key and a certificate valid for one hour (3600 s) on each call, so nothing has to be
// kept on disk.
void use_self_signed(ssl_ctx_st* ctx) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                             -1, 0);
  // Issuer and subject are the same name and the certificate's own key signs it, which makes it
  // self-signed.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  // The context took references of its own, so these calls give up just the local ones.
  X509_free(cert);
  EVP_PKEY_free(key);
}

// Names compare without regard to case and the first match wins. No value means the header is
// absent, which differs from an empty one.
std::optional<std::string> Recorded::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (lower(k) == lower(name)) return v;
  return std::nullopt;
}

// Throws when the body is not valid JSON.
json Recorded::json_body() const { return json::parse(body); }

namespace {
// (name, value) of every plain field of a multipart body.
std::vector<std::pair<std::string, std::string>> form_parts(const Recorded& r) {
  std::vector<std::pair<std::string, std::string>> out;
  auto ct = r.header("Content-Type").value_or("");
  auto b = ct.find("boundary=");
  if (b == std::string::npos) return out;
  // The 9 skips "boundary=": for "multipart/form-data; boundary=XY" the delimiter is "--XY". The
  // boundary is taken to the end of the header, so it must come last and without quotes.
  std::string delim = "--" + ct.substr(b + 9);
  size_t pos = 0;
  while ((pos = r.body.find(delim, pos)) != std::string::npos) {
    pos += delim.size();
    // A delimiter followed by "--" closes the body. This and the other breaks return the fields
    // found so far.
    if (r.body.compare(pos, 2, "--") == 0) break;
    size_t head_end = r.body.find("\r\n\r\n", pos);
    if (head_end == std::string::npos) break;
    std::string head = r.body.substr(pos, head_end - pos);
    size_t next = r.body.find("\r\n" + delim, head_end);
    if (next == std::string::npos) break;
    auto n = head.find("name=\"");
    if (n != std::string::npos) {
      auto e = head.find('"', n + 6);
      std::string name = head.substr(n + 6, e - n - 6);
      // The value runs from after the blank line (4 bytes) to the line break before the next
      // delimiter, so that break is not part of it.
      out.emplace_back(name, r.body.substr(head_end + 4, next - head_end - 4));
    }
    // Skips the line break and lands on the delimiter that ended this part, which also opens the
    // next.
    pos = next + 2;
  }
  return out;
}
}  // namespace

std::optional<std::string> Recorded::form_field(std::string_view name) const {
  for (auto& [k, v] : form_parts(*this))
    if (k == name) return v;
  return std::nullopt;
}

// In body order, with a repeated name listed each time.
std::vector<std::string> Recorded::form_names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : form_parts(*this)) out.push_back(k);
  return out;
}

struct ScriptedHttp::Impl {
  explicit Impl(LoopbackAcceptor::Options o) : server(o) {}
  LoopbackAcceptor server;
  std::atomic<bool> stopping{false};
  mutable std::mutex mu;
  std::deque<Reply> queue;
  std::function<Reply(const Recorded&)> handler;
  std::vector<Recorded> seen;

  // Records the request before choosing the reply, so one that is left unanswered is still
  // counted.
  Reply next(const Recorded& rec) {
    std::function<Reply(const Recorded&)> fn;
    {
      std::lock_guard<std::mutex> lock(mu);
      seen.push_back(rec);
      if (!queue.empty()) {
        Reply r = std::move(queue.front());
        queue.pop_front();
        return r;
      }
      // Copied so that it runs without mu: a handler may then call push() or requests() without a
      // deadlock.
      fn = handler;
    }
    if (fn) return fn(rec);
    return Reply{404, "{}", "application/json", {}, {}};
  }

  // Connections are served side by side, requests one at a time, as one server thread would.
  std::mutex serving;

  template <class Stream>
  void serve(Stream& stream) {
    // Outlives the single request, because a read may already take in bytes of the next one.
    beast::flat_buffer buf;
    for (;;) {
      bhttp::request_parser<bhttp::string_body> parser;
      // 64 MiB. A larger body makes the read fail, which ends the connection.
      parser.body_limit(64u << 20);
      beast::error_code ec;
      bhttp::read(stream, buf, parser, ec);
      if (ec) return;
      // Taken after the read, so an idle open connection holds nobody up. It is kept through the
      // delay and the write, so a slow reply also holds back requests on other connections.
      std::lock_guard<std::mutex> one_at_a_time(serving);
      auto& req = parser.get();
      Recorded rec;
      rec.method = std::string(req.method_string());
      rec.target = std::string(req.target());
      auto q = rec.target.find('?');
      // "/a?x=1" gives path "/a" and query "x=1"; without a question mark the whole target is the
      // path.
      rec.path = rec.target.substr(0, q);
      if (q != std::string::npos) rec.query = rec.target.substr(q + 1);
      for (const auto& f : req) rec.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
      rec.body = req.body();
      Reply reply = next(rec);
      if (reply.no_answer) return;
      // Sleeps in steps of 10 ms so that the destructor can cut a long delay short. Delays round
      // up: 25 ms takes three steps, 30 ms.
      for (auto waited = std::chrono::milliseconds(0); waited < reply.delay && !stopping;
           waited += std::chrono::milliseconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(reply.status), req.version()};
      // These statuses carry no body on the wire, so a scripted body is dropped rather than sent.
      bool bodiless = reply.status == 204 || reply.status == 304 || (reply.status >= 100 && reply.status < 200);
      if (!bodiless) res.set(bhttp::field::content_type, reply.content_type);
      // set() replaces, so a scripted Content-Type overrides the one above, and of two headers
      // with one name the last stays.
      for (const auto& [k, v] : reply.headers) res.set(k, v);
      if (!bodiless) res.body() = reply.body;
      // A scripted "Connection: close" ends the connection, so a client that keeps its
      // connections open (a browser) never waits behind one for the next request.
      bool close = false;
      for (const auto& [k, v] : reply.headers) close = close || (beast::iequals(k, "connection") && beast::iequals(v, "close"));
      res.keep_alive(req.keep_alive() && !close);
      // Works out Content-Length from the body, so it must follow the body's assignment.
      res.prepare_payload();
      bhttp::write(stream, res, ec);
      // hang_up closes after a complete reply whose headers may have promised to keep the
      // connection open.
      if (ec || !res.keep_alive() || reply.hang_up) return;
    }
  }

};

ScriptedHttp::ScriptedHttp(Tls tls)
    : impl_(std::make_unique<Impl>(LoopbackAcceptor::Options{.tls = tls == Tls::self_signed, .no_delay = false, .concurrent = true})) {
  impl_->server.start([this](LoopbackAcceptor::Socket& s) { impl_->serve(s); },
                      [this](LoopbackAcceptor::TlsStream& s) { impl_->serve(s); });
}

ScriptedHttp::~ScriptedHttp() {
  // Set first, so that a reply waiting out its delay goes on at once and stop() can join its
  // thread. The stop must happen here: server is Impl's first member and so is destroyed last,
  // after the mutexes and queue its threads use.
  impl_->stopping = true;
  impl_->server.stop();
}

int ScriptedHttp::port() const { return impl_->server.port(); }

size_t ScriptedHttp::connections() const { return impl_->server.accepted(); }

std::string ScriptedHttp::base() const {
  return std::string(impl_->server.tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->server.port());
}

// Each queued reply serves one request, whichever connection it comes on.
void ScriptedHttp::push(Reply r) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->queue.push_back(std::move(r));
}

// Stays in place for later requests, but is asked only while the queue is empty.
void ScriptedHttp::handle(std::function<Reply(const Recorded&)> fn) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->handler = std::move(fn);
}

std::vector<Recorded> ScriptedHttp::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->seen;
}

size_t ScriptedHttp::count() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->seen.size();
}

// ---- the fake's Signature V4 check (written apart from the client's signer on purpose)
namespace {

std::string to_hex(const unsigned char* p, size_t n) {
  std::string out;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

// Returns lower-case hex, the form the signed texts contain; mac() below returns raw bytes,
// because each result is the key of the next step.
std::string sha256(std::string_view s) {
  unsigned char d[32];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d, &n, EVP_sha256(), nullptr);
  return to_hex(d, n);
}

std::string mac(const std::string& key, const std::string& msg) {
  unsigned char d[32];
  unsigned int n = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(msg.data()),
       msg.size(), d, &n);
  return std::string(reinterpret_cast<char*>(d), n);
}

// Escapes all but the unreserved characters, with upper-case hex: a space becomes %20. A "/" is
// kept when slash is set, as for paths, and becomes %2F otherwise, as in query values.
std::string uri_encode(std::string_view s, bool slash) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || (slash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  return out;
}

// Decodes a percent sign only when two hex digits follow; otherwise it is copied as it stands. A
// "+" stays a plus and is not read as a space.
std::string uri_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Trims spaces at both ends and folds inner runs to one: "  a   b " becomes "a b".
std::string squeeze(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Reads from after "name=" to the next comma or the end; an absent field gives an empty string.
std::string field(const std::string& auth, const std::string& name) {
  auto p = auth.find(name + "=");
  if (p == std::string::npos) return "";
  p += name.size() + 1;
  auto e = auth.find(',', p);
  return auth.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

}  // namespace

// Rebuilds the canonical request from the recorded one, derives the signing key and compares the
// signatures. The reason is written to why on failure only, and why may be null.
bool sigv4_valid(const Recorded& r, std::string_view access_key, std::string_view secret_key,
                 std::string_view region, std::string_view service, std::string* why) {
  auto fail = [&](std::string w) {
    if (why) *why = std::move(w);
    return false;
  };
  std::string auth = r.header("Authorization").value_or("");
  if (auth.rfind("AWS4-HMAC-SHA256 ", 0) != 0) return fail("no Signature V4 authorization");
  std::string cred = field(auth, "Credential"), names = field(auth, "SignedHeaders"), sig = field(auth, "Signature");
  std::string date_time = r.header("X-Amz-Date").value_or("");
  // The form YYYYMMDDTHHMMSSZ has 16 characters; the first 8 are the day used in the scope and the
  // key.
  if (date_time.size() != 16) return fail("no x-amz-date");
  std::string scope = date_time.substr(0, 8) + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
  if (cred != std::string(access_key) + "/" + scope) return fail("credential scope is " + cred);

  std::vector<std::pair<std::string, std::string>> q;
  size_t start = 0;
  while (!r.query.empty()) {
    auto amp = r.query.find('&', start);
    std::string part = r.query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    auto eq = part.find('=');
    // Decoding first gives one spelling whatever the client sent: %2f and %2F both end as %2F. A
    // name without "=" gets an empty value, so "flag" becomes "flag=".
    q.emplace_back(uri_encode(uri_decode(part.substr(0, eq)), false),
                   eq == std::string::npos ? "" : uri_encode(uri_decode(part.substr(eq + 1)), false));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // Sorted after encoding, by name and then value: "b=2&a=1" is signed as "a=1&b=2".
  std::sort(q.begin(), q.end());
  std::string query;
  for (auto& [k, v] : q) query += (query.empty() ? "" : "&") + k + "=" + v;

  std::string canon_headers;
  size_t p = 0;
  // The <= lets an empty list run once; the empty name matches no header, so a missing
  // SignedHeaders fails here.
  while (p <= names.size()) {
    auto semi = names.find(';', p);
    std::string name = names.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
    std::string joined;
    bool found = false;
    for (const auto& [k, v] : r.headers)
      if (lower(k) == name) {
        // Repeated headers join in order of arrival: values 1 and 2 of x-a give "x-a:1,2". Only
        // the arriving name is lowered, so the signed list must already be in lower case.
        joined += (found ? "," : "") + squeeze(v);
        found = true;
      }
    if (!found) return fail("signed header " + name + " did not arrive");
    canon_headers += name + ":" + joined + "\n";
    if (semi == std::string::npos) break;
    p = semi + 1;
  }
  if (names.find("host") == std::string::npos) return fail("host is not signed");

  // The path is encoded again as it arrived, so %20 becomes %2520, the double encoding that
  // Signature V4 uses for services other than S3. canon_headers already ends in a line break, so
  // the one added here makes the required blank line.
  std::string canonical = r.method + "\n" + uri_encode(r.path, true) + "\n" + query + "\n" + canon_headers + "\n" +
                          names + "\n" + sha256(r.body);
  std::string to_sign = "AWS4-HMAC-SHA256\n" + date_time + "\n" + scope + "\n" + sha256(canonical);
  // The key is a chain of HMACs over day, region, service and "aws4_request", in that order; a
  // different order gives another key.
  std::string k = mac("AWS4" + std::string(secret_key), date_time.substr(0, 8));
  k = mac(mac(mac(k, std::string(region)), std::string(service)), "aws4_request");
  std::string want = mac(k, to_sign);
  if (to_hex(reinterpret_cast<const unsigned char*>(want.data()), want.size()) != sig)
    return fail("signature does not match");
  return true;
}

}  // namespace fakes
