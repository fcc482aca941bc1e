/*
 * Builds the Authorization header of a request by reducing the request to text in a fixed form and
 * signing that text with a derived key. sign works on a copy, adds the date and token headers to
 * it, then runs canonical_request, string_to_sign and signature in that order. Each stage hashes
 * or quotes the one before, so one differing byte changes the signature. No state is kept between
 * calls, and an OpenSSL failure surfaces as std::runtime_error.
 */
#include "base/sigv4.h"
#include "base/wall_clock.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <stdexcept>

#include "base/http.h"

namespace sigv4 {
namespace {

std::string hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Trimmed, with every run of spaces made one.
std::string header_value(std::string_view v) {
  std::string out;
  bool space = false;
  for (char c : v) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // Whitespace is held back until another character follows, so a trailing run is dropped; a
      // leading run is dropped because out is still empty. " a   b " becomes "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string canonical_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (!query.empty()) {
    size_t amp = query.find('&', start);
    std::string_view part = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!part.empty()) {
      size_t eq = part.find('=');
      std::string k(part.substr(0, eq));
      std::string v(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
      // Decoding first keeps an escape already in the query from being encoded twice: %20 ends as
      // %20, not %2520.
      pairs.emplace_back(http::percent_encode(http::percent_decode(k)), http::percent_encode(http::percent_decode(v)));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  // Sorting comes after encoding, so the encoded bytes decide the order and the value breaks ties
  // between equal keys: "b=2&a&b=1" gives "a=&b=1&b=2".
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out += '&';
    out += k + "=" + v;
  }
  return out;
}

}  // namespace

std::string hmac(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len))
    throw std::runtime_error("HMAC-SHA256 failed");
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string amz_date(std::chrono::system_clock::time_point t) {
  return wall_clock::utc("%Y%m%dT%H%M%SZ", std::chrono::system_clock::to_time_t(t));
}

std::string sha256_hex(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr))
    throw std::runtime_error("SHA-256 failed");
  return hex(out, len);
}

std::string canonical_request(const Request& req, std::string* signed_headers) {
  // Same-named headers join with "," in the order given; names sort.
  std::map<std::string, std::string> merged;
  for (const auto& [k, v] : req.headers) {
    std::string name = lower_ascii(header_value(k));
    auto [it, fresh] = merged.emplace(name, header_value(v));
    if (!fresh) it->second.append(1, ',').append(header_value(v));
  }
  std::string names, lines;
  for (const auto& [k, v] : merged) {
    // Each header line ends in "\n"; the further "\n" added after lines below makes the blank line
    // between the headers and the name list.
    lines += k + ":" + v + "\n";
    if (!names.empty()) names += ';';
    names += k;
  }
  if (signed_headers) *signed_headers = names;
  std::string path = req.path.empty() ? std::string("/") : http::percent_encode(req.path, true);
  return req.method + "\n" + path + "\n" + canonical_query(req.query) + "\n" + lines + "\n" + names + "\n" +
         sha256_hex(req.body);
}

std::string string_to_sign(std::string_view amz_date, std::string_view scope, std::string_view canonical) {
  return "AWS4-HMAC-SHA256\n" + std::string(amz_date) + "\n" + std::string(scope) + "\n" + sha256_hex(canonical);
}

std::string signature(std::string_view secret_key, std::string_view date, std::string_view region,
                      std::string_view service, std::string_view to_sign) {
  // The key is derived in a chain, each raw 32-byte result keying the next call; passing hex along
  // would give another key. Date, region and service must equal those in the scope.
  std::string k = hmac("AWS4" + std::string(secret_key), date);
  k = hmac(k, region);
  k = hmac(k, service);
  k = hmac(k, "aws4_request");
  std::string sig = hmac(k, to_sign);
  return hex(reinterpret_cast<const unsigned char*>(sig.data()), sig.size());
}

Headers sign(const Request& in, const Credentials& creds, std::string_view region, std::string_view service,
             std::string_view date_time) {
  Request req = in;
  Headers added;
  std::string when(date_time);
  bool has_date = false;
  for (const auto& [k, v] : req.headers)
    if (lower_ascii(k) == "x-amz-date") {
      has_date = true;
      // A date header already in the request wins over date_time, so the string to sign and the
      // scope agree with the header that is sent.
      when = header_value(v);
    }
  if (!has_date) added.emplace_back("X-Amz-Date", when);
  if (!creds.session_token.empty()) added.emplace_back("X-Amz-Security-Token", creds.session_token);
  // These must join the copy before canonical_request runs, or they would be sent unsigned.
  // Authorization is appended later because it contains the signature.
  for (const auto& h : added) req.headers.push_back(h);

  std::string names;
  std::string canonical = canonical_request(req, &names);
  // The scope takes the day alone: "20150830T123600Z" gives "20150830".
  std::string date = when.substr(0, 8);
  std::string scope = date + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
  std::string sig = signature(creds.secret_key, date, region, service, string_to_sign(when, scope, canonical));
  added.emplace_back("Authorization", "AWS4-HMAC-SHA256 Credential=" + creds.access_key + "/" + scope +
                                          ", SignedHeaders=" + names + ", Signature=" + sig);
  return added;
}

}  // namespace sigv4
