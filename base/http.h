#pragma once
// The program's one HTTP client (libcurl underneath). Every call has a time-out and never throws
// for the network: the answer says whether the request reached the service (then `status`,
// `headers` and `body` are the service's) or failed on the way (`failure` says how). Header
// values are never printed or logged here, so an Authorization header stays private.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace http {

// Name/value pairs in the order given; names compare case-insensitively where it matters.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;  // sent byte for byte
  // Bounds connecting and each wait for data (a transfer that goes quiet this long fails).
  std::chrono::milliseconds timeout{40000};
  // Optional bound on the whole exchange; zero means none.
  std::chrono::milliseconds total_timeout{0};
  // Certificate bundle to trust instead of the system's (else SSL_CERT_FILE when set).
  std::optional<std::string> ca_file;
  std::size_t max_body = 64u << 20;  // a longer reply fails as `too_large`
  // Keeps the first max_body bytes of a longer reply and stops reading there (an answer).
  bool keep_first = false;
};

enum class Failure {
  none,        // the service answered (any status)
  resolve,     // the host name could not be looked up
  connect,     // no connection could be made (refused, unreachable)
  timeout,     // the connection or the reply took longer than allowed
  tls_cert,    // the service's certificate was not trusted
  tls,         // any other TLS failure
  too_large,   // the reply was longer than max_body
  bad_url,     // the address could not be used
  other,
};

struct Response {
  Failure failure = Failure::none;
  std::string error;  // what went wrong on the way; empty when the service answered
  long status = 0;    // the HTTP status when the service answered
  Headers headers;    // of the final response, names as the service wrote them
  std::string body;

  bool answered() const { return failure == Failure::none; }
  bool ok() const { return answered() && status >= 200 && status < 300; }
  bool cert_failure() const { return failure == Failure::tls_cert; }
  // First header of that name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

// A request that never reached an answer. Callers that turn a failed transport into an error
// throw this, so it stays apart from the errors made from an HTTP status.
class TransportError : public std::runtime_error {
 public:
  TransportError(Failure kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Failure kind() const { return kind_; }

 private:
  Failure kind_;
};

// Sends one request, on a kept connection to its host when one is idle (else a new one). Thread-safe.
Response send(const Request& req);

// Throws TransportError when the response has a transport failure; returns it otherwise.
const Response& require_answer(const Response& resp);

Response get(const std::string& url, const Headers& headers = {},
             std::chrono::milliseconds timeout = std::chrono::milliseconds(40000));
// POSTs the value as JSON with every non-ASCII character escaped, adding Content-Type
// "application/json" unless the headers name one.
Response post_json(const std::string& url, const json& body, const Headers& headers = {},
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(40000));

// json.dumps(value) with its default separators and ensure_ascii: the form the services get.
std::string dump_ascii(const json& value);

// ---- multipart/form-data
struct FormField {
  std::string name;
  std::string value;
};
struct FormFile {
  std::string field = "file";
  std::string filename;
  std::string content_type = "application/octet-stream";
  std::string bytes;
};
// A multipart body: each field, then the file part, then the closing line. Names and values are
// inserted as they are. Returns the body and its Content-Type value.
std::pair<std::string, std::string> multipart(const std::vector<FormField>& fields, const FormFile& file,
                                              const std::string& boundary);

// ---- small URL helpers
// RFC 3986 percent-encoding: letters, digits and "-._~" kept, "/" kept when asked, the rest %XX.
std::string percent_encode(std::string_view s, bool keep_slash = false);
std::string percent_decode(std::string_view s);

struct UrlParts {
  std::string scheme;  // lower-case
  std::string host;    // as written (brackets kept for IPv6)
  std::optional<int> port;
  std::string path;    // "/" when empty
  std::string query;   // without "?"
};
// Splits an absolute http(s) URL; no value when it is not one.
std::optional<UrlParts> split_url(std::string_view url);
// The Host header value for a URL: host, plus ":port" when it is not the scheme's default.
std::string host_header(const UrlParts& u);

// Decodes UTF-8 with every undecodable byte replaced by U+FFFD (how error bodies are read).
std::string decode_lossy(std::string_view bytes);

// The client's name and version, e.g. "libcurl/7.88.1".
std::string client_name();

}  // namespace http
