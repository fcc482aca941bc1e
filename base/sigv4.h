#pragma once
// AWS Signature Version 4 for one HTTP request (header form, HMAC-SHA256 through OpenSSL).
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sigv4 {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Credentials {
  std::string access_key;
  std::string secret_key;
  std::string session_token;  // sent as x-amz-security-token when not empty
};

struct Request {
  std::string method;
  // The path exactly as it goes on the wire (already percent-encoded). It is encoded once more
  // for the canonical form, as every service but S3 expects.
  std::string path = "/";
  std::string query;  // without "?", as on the wire
  Headers headers;    // every header to sign; must include host
  std::string body;
};

// "20150830T123600Z"
std::string amz_date(std::chrono::system_clock::time_point t);

std::string sha256_hex(std::string_view data);
// The raw 32 bytes of HMAC-SHA256.
std::string hmac(std::string_view key, std::string_view data);

// The canonical request; `signed_headers` receives the "a;b;c" list.
std::string canonical_request(const Request& req, std::string* signed_headers = nullptr);

std::string string_to_sign(std::string_view amz_date, std::string_view scope, std::string_view canonical);

// Hex signature of a string to sign.
std::string signature(std::string_view secret_key, std::string_view date, std::string_view region,
                      std::string_view service, std::string_view to_sign);

// Signs: returns the headers to add to the request (x-amz-date unless the request has one,
// x-amz-security-token when there is a session token, then Authorization). The added headers
// are signed too.
Headers sign(const Request& req, const Credentials& creds, std::string_view region, std::string_view service,
             std::string_view amz_date);

}  // namespace sigv4
