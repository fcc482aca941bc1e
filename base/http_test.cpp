/*
 * Checks the HTTP client against ScriptedHttp, a fake server that a test fills beforehand with
 * queued replies (push) or a function (handle), and that records what arrived. A test sends
 * through the public calls, then looks at both ends: the Response the caller gets, and the
 * requests and connections the server counted. The second half shows what the first can't, such as
 * a request sent twice or a connection not reused. The multipart layout, URL and decoding tests
 * need no server and compare exact strings.
 */
#include "base/http.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/fakes/script_http.h"

namespace {

using namespace std::chrono_literals;
using fakes::Reply;
using fakes::ScriptedHttp;

// Runs one POST end to end. The answer is checked first, then the request as the server recorded
// it, so a failure shows which direction broke.
TEST(Http, PostJsonSendsAsciiBodyAndHeadersAndReadsTheAnswer) {
  ScriptedHttp fake;
  Reply r = Reply::of({{"ok", true}}, 201);
  r.headers = {{"X-Extra", "yes"}};
  fake.push(r);
  json body = {{"text", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"}};  // Devanagari
  auto resp = http::post_json(fake.base() + "/v1/x?a=1", body, {{"Authorization", "Bearer k"}}, 5s);
  ASSERT_TRUE(resp.answered()) << resp.error;
  EXPECT_TRUE(resp.ok());
  EXPECT_EQ(resp.status, 201);
  EXPECT_EQ(json::parse(resp.body)["ok"], true);
  // The reply spells the name "X-Extra"; finding it as "x-extra" proves the lookup ignores case.
  EXPECT_EQ(resp.header("x-extra").value_or(""), "yes");

  auto got = fake.requests().at(0);
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.target, "/v1/x?a=1");
  EXPECT_EQ(got.header("authorization").value_or(""), "Bearer k");
  EXPECT_EQ(got.header("Content-Type").value_or(""), "application/json");
  // libcurl can add "Expect: 100-continue" to a POST on its own and then wait for the server
  // before sending the body, so its absence is part of the contract.
  EXPECT_FALSE(got.header("Expect"));
  // The loop variable is unsigned because a signed char above 0x7F would be negative and pass this
  // check.
  for (unsigned char c : got.body) EXPECT_LT(c, 0x80);
  // The text's first character is E0 A4 A8 in UTF-8, which is U+0928, so its escaped form must
  // appear literally in the body.
  EXPECT_NE(got.body.find("\\u0928"), std::string::npos);
  EXPECT_EQ(got.json_body(), body);
}

// A 429 must come back as answered() but not ok(), with status and body intact, and require_answer
// must let it through: only a transport failure may throw there.
TEST(Http, ErrorStatusIsAnAnswerNotATransportFailure) {
  ScriptedHttp fake;
  fake.push(Reply::text(429, "slow down"));
  auto resp = http::get(fake.base() + "/", {}, 5s);
  EXPECT_TRUE(resp.answered());
  EXPECT_FALSE(resp.ok());
  EXPECT_EQ(resp.status, 429);
  EXPECT_EQ(resp.body, "slow down");
  EXPECT_NO_THROW(http::require_answer(resp));
}

TEST(Http, ALongReplyFailsUnlessItsFirstBytesAreKept) {
  ScriptedHttp fake;
  // A handler rather than a queued reply, because the same request is sent twice. Its 300000 bytes
  // are far over the limit of 1000 set below.
  fake.handle([](const fakes::Recorded&) { return Reply::text(200, std::string(300000, 'x')); });
  http::Request req;
  req.url = fake.base() + "/";
  req.max_body = 1000;
  auto failed = http::send(req);
  EXPECT_EQ(failed.failure, http::Failure::too_large);
  // The same limit now cuts instead of failing: the reply counts as a success holding exactly the
  // first 1000 bytes, with its headers still readable.
  req.keep_first = true;
  auto kept = http::send(req);
  EXPECT_TRUE(kept.ok());
  EXPECT_EQ(kept.body, std::string(1000, 'x'));
  EXPECT_EQ(kept.header("Content-Type"), "text/plain");
}

// Written out as it stands, this value would become two header lines. The request must be refused
// before it leaves, so the queued reply stays unused and the server's list stays empty.
TEST(Http, AHeaderWithALineBreakIsNeverSent) {
  ScriptedHttp fake;
  fake.push(Reply::of({{"ok", true}}));
  auto resp = http::get(fake.base() + "/", {{"Authorization", "Bearer gsk_a\r\nX-Evil: 1"}}, 5s);
  EXPECT_FALSE(resp.answered());
  EXPECT_EQ(resp.error, "a header value holds a line break");
  EXPECT_TRUE(fake.requests().empty());
}

TEST(Http, BodilessStatusesArriveWithoutTheScriptedBody) {
  ScriptedHttp fake;
  // HTTP gives 204 and 304 no body. Body bytes sent after such an answer could be taken for the
  // start of the next answer on a kept connection, so a normal 200 follows to show that the
  // exchange is still in step.
  for (int status : {204, 304}) fake.push(Reply::text(status, "should not be sent"));
  fake.push(Reply::text(200, "still serving"));
  for (int status : {204, 304}) {
    auto resp = http::get(fake.base() + "/", {}, 5s);
    ASSERT_TRUE(resp.answered()) << resp.error;
    EXPECT_EQ(resp.status, status);
    EXPECT_EQ(resp.body, "");
  }
  EXPECT_EQ(http::get(fake.base() + "/", {}, 5s).body, "still serving");
}

TEST(Http, TransportFailuresAreToldApart) {
  int closed_port;
  {
    // The inner block ends this server's life while its port number lives on, which gives an
    // address where a connection is refused.
    ScriptedHttp gone;
    closed_port = gone.port();
  }
  auto refused = http::get("http://127.0.0.1:" + std::to_string(closed_port) + "/", {}, 2s);
  EXPECT_EQ(refused.failure, http::Failure::connect) << refused.error;
  EXPECT_EQ(refused.status, 0);
  EXPECT_THROW(http::require_answer(refused), http::TransportError);

  ScriptedHttp slow;
  Reply late = Reply::of({{"late", true}});
  // The delay of 3 s is longer than the client's 1 s limit, and the 2.8 s bound below is shorter
  // than the delay, so a client that simply waited for the late answer would fail the check.
  late.delay = 3s;
  slow.push(late);
  auto t0 = std::chrono::steady_clock::now();
  auto timed = http::get(slow.base() + "/", {}, 1s);
  EXPECT_EQ(timed.failure, http::Failure::timeout) << timed.error;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2800ms);

  // Only the lack of an answer is required for a scheme other than http or https; the kind of
  // failure is left open.
  auto bad = http::get("ftp://127.0.0.1/", {}, 1s);
  EXPECT_FALSE(bad.answered());
}

TEST(Http, UntrustedCertificateIsACertificateFailure) {
  ScriptedHttp fake(fakes::Tls::self_signed);
  fake.push(Reply::of({{"never", true}}));
  auto resp = http::get(fake.base() + "/", {{"Authorization", "Bearer secret-value"}}, 5s);
  EXPECT_EQ(resp.failure, http::Failure::tls_cert) << resp.error;
  EXPECT_TRUE(resp.cert_failure());
  // The error text ends up in messages and logs, so it must not carry the Authorization value
  // given above.
  EXPECT_EQ(resp.error.find("secret-value"), std::string::npos);
  EXPECT_EQ(fake.count(), 0u);  // nothing was sent over the untrusted connection
  // Caught by hand instead of with EXPECT_THROW because the exception's kind has to be read;
  // FAIL() is reached only when nothing was thrown.
  try {
    http::require_answer(resp);
    FAIL();
  } catch (const http::TransportError& e) {
    EXPECT_EQ(e.kind(), http::Failure::tls_cert);
  }
}

TEST(Http, RequestsInARowToOneHostShareOneConnection) {
  ScriptedHttp fake;
  // The reply echoes method and target, so an answer matched to the wrong request on the shared
  // connection would show up at once.
  fake.handle([](const fakes::Recorded& r) { return Reply::text(200, r.method + " " + r.target); });
  EXPECT_EQ(http::get(fake.base() + "/a", {}, 5s).body, "GET /a");
  EXPECT_EQ(http::post_json(fake.base() + "/b", {{"x", 1}}, {}, 5s).body, "POST /b");
  EXPECT_EQ(http::get(fake.base() + "/c", {}, 5s).body, "GET /c");
  EXPECT_EQ(fake.connections(), 1u);

  // Another host gets a connection of its own; the first one is still kept.
  ScriptedHttp other;
  other.push(Reply::text(200, "other"));
  EXPECT_EQ(http::get(other.base() + "/", {}, 5s).body, "other");
  EXPECT_EQ(http::get(fake.base() + "/d", {}, 5s).body, "GET /d");
  EXPECT_EQ(other.connections(), 1u);
  // Still 1 after the visit to the other host: "/d" went out on the connection opened for "/a".
  EXPECT_EQ(fake.connections(), 1u);
}

TEST(Http, AServerThatClosesAfterEachAnswerStillGetsEveryRequest) {
  struct Case {
    const char* name;
    bool announced;  // "Connection: close" in the answer, or a silent hang-up
    const char* method;
  };
  // A silent hang-up can cross the next request on the wire: a GET is then sent again, a POST is
  // not (see below), so the silent case asks with GETs.
  for (const Case& c : {Case{"announced", true, "POST"}, Case{"silent", false, "GET"}}) {
    SCOPED_TRACE(c.name);
    ScriptedHttp fake;
    fake.handle([&](const fakes::Recorded& r) {
      Reply reply = Reply::text(200, r.target);
      if (c.announced) reply.headers = {{"Connection", "close"}};
      // Exactly one of the two ways to close is used in each case: the header tells the client
      // beforehand, while the silent hang-up leaves it to find a dead connection when it tries to
      // reuse it.
      reply.hang_up = !c.announced;
      return reply;
    });
    for (std::string path : {"/1", "/2", "/3", "/4"}) {
      http::Request req;
      req.method = c.method;
      req.url = fake.base() + path;
      if (req.method == "POST") req.body = "{}";
      auto resp = http::send(req);
      ASSERT_TRUE(resp.ok()) << path << ": " << resp.error;
      EXPECT_EQ(resp.body, path);
    }
    EXPECT_EQ(fake.count(), 4u);  // each request once: none was sent twice
    // Four requests need four connections because none survives its answer. With the count of
    // requests above, this separates reconnecting, which is wanted, from repeating a request.
    EXPECT_EQ(fake.connections(), 4u);
  }
}

// A kept connection that the server drops after reading the request, before any answer: the
// request may have acted, so only a GET or HEAD goes out again (on a new connection); anything
// else fails to its caller, and the server has it once.
TEST(Http, ARequestThatMayHaveArrivedIsSentAgainOnlyWhenRepeatingItIsHarmless) {
  struct Case {
    const char* method;
    bool again;
  };
  for (const Case& c : {Case{"POST", false}, Case{"PUT", false}, Case{"GET", true}, Case{"HEAD", true}}) {
    SCOPED_TRACE(c.method);
    ScriptedHttp fake;
    // The three replies are used in order: one for the warm-up, a drop for the first "/act", and
    // "second" only if the client tries again. For POST and PUT it stays queued, so a wrong repeat
    // would succeed and be caught by the count.
    fake.push(Reply::text(200, "warm"));
    Reply dropped;
    dropped.no_answer = true;
    fake.push(dropped);
    fake.push(Reply::text(200, "second"));
    ASSERT_EQ(http::get(fake.base() + "/warm", {}, 5s).body, "warm");  // leaves a kept connection
    http::Request req;
    req.method = c.method;
    req.url = fake.base() + "/act";
    if (req.method == "POST" || req.method == "PUT") req.body = R"({"on":true})";
    req.timeout = 5s;
    auto resp = http::send(req);
    size_t acts = 0;
    // The comparison adds 0 or 1, and filtering by path keeps the warm-up request out of the
    // count.
    for (const auto& r : fake.requests()) acts += r.path == "/act";
    if (c.again) {
      EXPECT_TRUE(resp.ok()) << resp.error;
      EXPECT_EQ(acts, 2u);
      // One connection from the warm-up, which the server dropped, and a new one for the repeat.
      EXPECT_EQ(fake.connections(), 2u);
    } else {
      EXPECT_FALSE(resp.answered());
      // Not `connect`: the connection existed and was lost after the request had been read, so the
      // caller can't assume that nothing happened.
      EXPECT_EQ(resp.failure, http::Failure::other);
      EXPECT_FALSE(resp.error.empty());
      EXPECT_EQ(acts, 1u);
    }
  }
}

TEST(Http, MultipartBodyIsExact) {
  // The length 5 is given because the bytes hold a NUL, where a plain C string would end after
  // "RI".
  auto [body, type] = http::multipart({{"model", "m"}, {"temperature", "0"}},
                                      {"file", "speech.wav", "audio/wav", std::string("RI\0FF", 5)}, "----b");
  EXPECT_EQ(type, "multipart/form-data; boundary=----b");
  // Each delimiter is "--" plus the boundary, so "----b" appears with six dashes, and the closing
  // line has two more at its end.
  std::string want =
      "------b\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nm\r\n"
      "------b\r\nContent-Disposition: form-data; name=\"temperature\"\r\n\r\n0\r\n"
      "------b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"speech.wav\"\r\n"
      "Content-Type: audio/wav\r\n\r\n";
  want += std::string("RI\0FF", 5);
  want += "\r\n------b--\r\n";
  EXPECT_EQ(body, want);
}

TEST(Http, MultipartUploadArrivesByteForByte) {
  ScriptedHttp fake;
  fake.push(Reply::of({{"text", "ok"}}));
  std::string audio(9000, '\0');
  // Since 7 and 256 share no factor, the low byte of i * 7 runs through all 256 values, including
  // NUL, CR and LF, the ones most likely to be altered on the way.
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>(i * 7);
  auto [body, type] = http::multipart({{"model", "w"}}, {"file", "speech.wav", "audio/wav", audio}, "----x1");
  http::Request req;
  req.method = "POST";
  req.url = fake.base() + "/audio";
  req.headers = {{"Content-Type", type}};
  req.body = body;
  ASSERT_TRUE(http::send(req).ok());
  auto got = fake.requests().at(0);
  EXPECT_EQ(got.body, body);
  EXPECT_EQ(got.form_field("model").value_or(""), "w");
  EXPECT_EQ(got.form_field("file").value_or(""), audio);
}

TEST(Http, UrlHelpers) {
  EXPECT_EQ(http::percent_encode("a b/c:d~-._"), "a%20b%2Fc%3Ad~-._");
  EXPECT_EQ(http::percent_encode("a b/c", true), "a%20b/c");
  // "%2f" decodes in lower case too, while "%zz" and the cut-off "%4" are not valid escapes and
  // stay as they are.
  EXPECT_EQ(http::percent_decode("a%20b%2f%zz%4"), "a b/%zz%4");

  // The fragment after "#" appears in no part, and the host keeps its capital letter.
  auto u = http::split_url("https://Host.example:8443/openai/x?api-version=1#frag");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->host, "Host.example");
  EXPECT_EQ(u->port, 8443);
  EXPECT_EQ(u->path, "/openai/x");
  EXPECT_EQ(u->query, "api-version=1");
  EXPECT_EQ(http::host_header(*u), "Host.example:8443");
  // 443 is the default for https, so it is left out even though the URL names it; 8443 above is
  // kept.
  EXPECT_EQ(http::host_header(*http::split_url("https://h.example:443")), "h.example");
  EXPECT_EQ(http::split_url("https://h.example")->path, "/");
  EXPECT_FALSE(http::split_url("h.example/path"));
  EXPECT_FALSE(http::split_url("https://h:12x/"));
}

TEST(Http, LossyDecodeAndClientName) {
  // The byte 0xFF can't occur in UTF-8, so it alone becomes U+FFFD (EF BF BD) and the text around
  // it stays.
  EXPECT_EQ(http::decode_lossy("ok \xff!"), "ok \xEF\xBF\xBD!");
  EXPECT_EQ(http::client_name().rfind("libcurl/", 0), 0u);
}

}  // namespace
