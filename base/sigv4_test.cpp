/*
 * Checks the signer against known signatures and exact canonical text, so a change in any stage
 * shows up as a mismatch. make builds requests that already carry Host and X-Amz-Date, which lets
 * the vector test compare the single returned header in full. Tests that need a request without a
 * date, or that look at the path alone, build theirs by hand.
 */
#include "base/sigv4.h"

#include <gtest/gtest.h>

namespace {

// The public Signature V4 test suite: its example credentials, date, region and service.
const sigv4::Credentials kSuite{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", ""};
// Serves both as the header make adds and as the date argument of sign, so the two agree.
constexpr const char* kWhen = "20150830T123600Z";

// signed_headers is the expected list, lowercase and sorted by name; name labels a failure through
// SCOPED_TRACE.
struct Vector {
  const char* name;
  sigv4::Request req;
  const char* signed_headers;
  const char* signature;
};

sigv4::Request make(std::string method, std::string path, std::string query, sigv4::Headers extra) {
  sigv4::Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.query = std::move(query);
  // Host goes first and the date last, around the extra headers. Canonical names are sorted, so
  // this order does not affect the signature; the order within extra matters for repeated names,
  // whose values join as given.
  r.headers = {{"Host", "example.amazonaws.com"}};
  for (auto& h : extra) r.headers.push_back(h);
  r.headers.emplace_back("X-Amz-Date", kWhen);
  return r;
}

// The cases cover separate rules: equal query keys sort by value, raw UTF-8 bytes in a path are
// percent-encoded, header values lose outer and repeated spaces but keep their case, and repeated
// headers join unsorted.
TEST(Sigv4, SuiteVectors) {
  const std::vector<Vector> vectors = {
      {"get-vanilla", make("GET", "/", "", {}), "host;x-amz-date",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"post-vanilla", make("POST", "/", "", {}), "host;x-amz-date",
       "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
      {"get-vanilla-empty-query-key", make("GET", "/", "Param1=value1", {}), "host;x-amz-date",
       "a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb"},
      {"post-vanilla-query", make("POST", "/", "Param1=value1", {}), "host;x-amz-date",
       "28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11"},
      {"get-vanilla-query-order-value", make("GET", "/", "Param1=value2&Param1=value1", {}), "host;x-amz-date",
       "5772eed61e12b33fae39ee5e7012498b51d56abc0abb7c60486157bd471c4694"},
      {"get-utf8", make("GET", "/\xE1\x88\xB4", "", {}), "host;x-amz-date",
       "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"},
      {"get-header-value-trim",
       make("GET", "/", "", {{"My-Header1", " value1"}, {"My-Header2", " \"a   b   c\""}}),
       "host;my-header1;my-header2;x-amz-date",
       "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736"},
      {"get-header-value-order",
       make("GET", "/", "",
            {{"My-Header1", "value4"}, {"My-Header1", "value1"}, {"My-Header1", "value3"}, {"My-Header1", "value2"}}),
       "host;my-header1;x-amz-date", "08c7e5a9acfcfeb3ab6b2185e75ce8b1deb5e634ec47601a50643f830c755c01"},
      {"post-header-key-sort", make("POST", "/", "", {{"My-Header1", "value1"}}), "host;my-header1;x-amz-date",
       "c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c"},
      {"post-header-value-case", make("POST", "/", "", {{"My-Header1", "VALUE1"}}), "host;my-header1;x-amz-date",
       "cdbc9802e29d2942e5e10b5bccfdd67c5f22c7c4e8ae67b53629efa58b974b7d"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.name);
    auto added = sigv4::sign(v.req, kSuite, "us-east-1", "service", kWhen);
    ASSERT_EQ(added.size(), 1u);  // the date is already there: only Authorization is added
    EXPECT_EQ(added[0].first, "Authorization");
    EXPECT_EQ(added[0].second, std::string("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/"
                                           "aws4_request, SignedHeaders=") +
                                   v.signed_headers + ", Signature=" + v.signature);
  }
}

TEST(Sigv4, CanonicalRequestOfTrimmedHeaders) {
  auto req = make("GET", "/", "", {{"My-Header1", " value1"}, {"My-Header2", " \"a   b   c\""}});
  std::string names;
  // The empty query leaves the blank line after "/", and the last line is the SHA-256 of the empty
  // body.
  EXPECT_EQ(sigv4::canonical_request(req, &names),
            "GET\n/\n\nhost:example.amazonaws.com\nmy-header1:value1\nmy-header2:\"a b c\"\n"
            "x-amz-date:20150830T123600Z\n\nhost;my-header1;my-header2;x-amz-date\n"
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sigv4, SessionTokenAndDateAreAddedAndSigned) {
  sigv4::Request r;
  r.method = "POST";
  r.path = "/";
  r.headers = {{"Host", "example.amazonaws.com"}};
  auto creds = kSuite;
  creds.session_token = "TOKEN";
  auto added = sigv4::sign(r, creds, "us-east-1", "service", kWhen);
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0], (std::pair<std::string, std::string>{"X-Amz-Date", kWhen}));
  EXPECT_EQ(added[1].first, "X-Amz-Security-Token");
  // Matching from "SignedHeaders=" to the closing comma pins the whole list, so it also shows that
  // Authorization is not among the signed names.
  EXPECT_NE(added[2].second.find("SignedHeaders=host;x-amz-date;x-amz-security-token,"), std::string::npos);
}

TEST(Sigv4, EncodedPathIsEncodedAgain) {
  // A model id with ":" travels as %3A; the canonical form encodes that once more.
  sigv4::Request r;
  r.method = "POST";
  r.path = "/model/us.m-1%3A0/converse";
  r.headers = {{"Host", "h"}};
  auto c = sigv4::canonical_request(r);
  // "POST\n" fills indexes 0 to 4, so a search from 5 finds the newline that ends the path, and
  // the cut holds method and path.
  EXPECT_EQ(c.substr(0, c.find('\n', 5)), "POST\n/model/us.m-1%253A0/converse");
}

TEST(Sigv4, AmzDate) {
  using namespace std::chrono;
  EXPECT_EQ(sigv4::amz_date(system_clock::time_point(seconds(1440938160))), kWhen);
}

}  // namespace
