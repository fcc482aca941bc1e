#include "base/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "base/text.h"

namespace http {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// DNS answers and TLS sessions are shared by every kept handle; curl asks for the lock of each
// kind of data it touches. (Connections stay with the handle that made them: curl does not
// support sharing those between threads.)
struct Share {
  CURLSH* sh = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

Share& share() {
  static Share* s = [] {
    auto* out = new Share;  // lives as long as the process: kept handles point at it
    out->sh = curl_share_init();
    if (out->sh) {
      curl_share_setopt(out->sh, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data d, curl_lock_access, void* u) {
        static_cast<Share*>(u)->locks[d].lock();
      });
      curl_share_setopt(out->sh, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data d, void* u) {
        static_cast<Share*>(u)->locks[d].unlock();
      });
      curl_share_setopt(out->sh, CURLSHOPT_USERDATA, out);
      curl_share_setopt(out->sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(out->sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    return out;
  }();
  return *s;
}

// Kept easy handles: each holds the open connections it made, so the next request to the same
// host goes out on one of them instead of a new TCP connection and TLS handshake. A request
// borrows a handle no one is using, preferring one that last spoke to its host.
constexpr size_t kIdleHandles = 4;       // handles kept while unused; more are closed
constexpr long kConnectionsPerHandle = 4;  // idle connections one handle keeps
constexpr long kIdleSeconds = 60;        // an idle connection older than this is not reused
constexpr long kLifeSeconds = 600;       // nor one opened longer ago than this

struct Kept {
  CURL* h = nullptr;
  std::string origin;  // scheme://host:port of its last request
};

struct Pool {
  std::mutex mu;
  std::vector<Kept> idle;  // most recently returned last
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: threads may still return handles at exit
  return *p;
}

std::string origin_of(const std::string& url) {
  auto u = split_url(url);
  if (!u) return url;
  return u->scheme + "://" + text::lower(u->host) + ":" + std::to_string(u->port.value_or(u->scheme == "https" ? 443 : 80));
}

Kept borrow(const std::string& origin) {
  {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mu);
    if (!p.idle.empty()) {
      auto it = std::find_if(p.idle.rbegin(), p.idle.rend(), [&](const Kept& k) { return k.origin == origin; });
      size_t at = it == p.idle.rend() ? p.idle.size() - 1 : static_cast<size_t>(p.idle.rend() - it - 1);
      Kept k = p.idle[at];
      p.idle.erase(p.idle.begin() + static_cast<std::ptrdiff_t>(at));
      return k;
    }
  }
  Kept k{curl_easy_init(), {}};
  // A reset keeps the share, so it is set once.
  if (Share& sh = share(); k.h && sh.sh) curl_easy_setopt(k.h, CURLOPT_SHARE, sh.sh);
  return k;
}

void give_back(Kept k) {
  if (!k.h) return;
  // Options back to defaults (no pointer into the finished request stays); connections and
  // caches stay.
  curl_easy_reset(k.h);
  CURL* drop = nullptr;
  {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mu);
    p.idle.push_back(std::move(k));
    if (p.idle.size() > kIdleHandles) {
      drop = p.idle.front().h;
      p.idle.erase(p.idle.begin());
    }
  }
  if (drop) curl_easy_cleanup(drop);
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

struct Sink {
  Response* resp;
  size_t max_body;
  bool keep_first = false;
  bool overflow = false;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t len = size * n;
  if (sink->resp->body.size() + len > sink->max_body) {
    if (sink->keep_first) sink->resp->body.append(data, sink->max_body - sink->resp->body.size());
    sink->overflow = true;
    return 0;  // makes curl stop with a write error
  }
  sink->resp->body.append(data, len);
  return len;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* resp = static_cast<Response*>(user);
  std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    resp->headers.clear();  // a new response (after 100 Continue or similar) starts afresh
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    resp->headers.emplace_back(std::string(trim_ows(line.substr(0, colon))),
                               std::string(trim_ows(line.substr(colon + 1))));
  }
  return size * n;
}

// curl sends a request once more on a new connection when a kept one closes before any of the
// answer came. That is safe only when nothing of the request had gone out, or when doing it twice
// does no harm; a POST the server had read would otherwise reach it twice.
struct Attempt {
  bool repeatable;     // GET and HEAD
  int begun = 0;       // requests begun on a connection during this one send
  bool wrote = false;  // a byte of the latest of them went out
  bool refused = false;
};

int on_before_request(void* user, char*, char*, int, int) {
  auto* a = static_cast<Attempt*>(user);
  if (a->begun++ > 0 && a->wrote && !a->repeatable) {
    a->refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  a->wrote = false;
  return CURL_PREREQFUNC_OK;
}

// Only counts what went out; the bytes themselves (keys among them) are never looked at.
int on_wire(CURL*, curl_infotype type, char*, size_t size, void* user) {
  if ((type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT) && size > 0) static_cast<Attempt*>(user)->wrote = true;
  return 0;
}

Failure kind_of(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Failure::resolve;
    case CURLE_COULDNT_CONNECT:
      return Failure::connect;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure::timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return Failure::tls_cert;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
      return Failure::tls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Failure::bad_url;
    default:
      return Failure::other;
  }
}

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (text::ascii_iequals(k, name)) return v;
  return std::nullopt;
}

Response send(const Request& req) {
  global_init();
  Response resp;
  // A line break in a header (a pasted key, say) would start a header of its own on the wire.
  for (const auto& [k, v] : req.headers) {
    if (k.find_first_of("\r\n") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) {
      resp.failure = Failure::other;
      resp.error = "a header value holds a line break";
      return resp;
    }
  }
  std::string origin = origin_of(req.url);
  Kept kept = borrow(origin);
  if (!kept.h) {
    resp.failure = Failure::other;
    resp.error = "could not start an HTTP request";
    return resp;
  }
  struct Return {
    Kept& k;
    ~Return() { give_back(std::move(k)); }
  } back{kept};
  kept.origin = std::move(origin);
  CURL* h = kept.h;
  char errbuf[CURL_ERROR_SIZE] = {0};
  Sink sink{&resp, req.max_body, req.keep_first};

  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // A kept connection the server closed is seen before reuse and dropped (curl does that); one
  // that dies before any of the answer came is tried once more on a new connection only as
  // `Attempt` allows.
  Attempt attempt{req.method == "GET" || req.method == "HEAD"};
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &on_before_request);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &attempt);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &on_wire);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &attempt);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);  // what reaches on_wire; nothing is printed
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, kConnectionsPerHandle);
  curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, kIdleSeconds);
  curl_easy_setopt(h, CURLOPT_MAXLIFETIME_CONN, kLifeSeconds);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &resp);
  // Loopback fakes and local devices never go through a proxy from the environment.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");

  long ms = static_cast<long>(req.timeout.count());
  if (ms > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ms);
    // "Each wait for data": under one byte per second for that long counts as a stall.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (ms + 999) / 1000));
  }
  if (req.total_timeout.count() > 0)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(req.total_timeout.count()));

  if (req.ca_file) {
    curl_easy_setopt(h, CURLOPT_CAINFO, req.ca_file->c_str());
  } else if (const char* env = std::getenv("SSL_CERT_FILE"); env && *env) {
    curl_easy_setopt(h, CURLOPT_CAINFO, env);
  }

  if (req.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (req.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }

  struct curl_slist* list = nullptr;
  bool has_expect = false;
  for (const auto& [k, v] : req.headers) {
    std::string line = v.empty() ? k + ";" : k + ": " + v;  // "Name;" sends an empty value
    list = curl_slist_append(list, line.c_str());
    has_expect |= text::ascii_iequals(k, "Expect");
  }
  if (!has_expect) list = curl_slist_append(list, "Expect:");  // no 100-continue round trip
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> hold(list, &curl_slist_free_all);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

  CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_WRITE_ERROR && sink.overflow && sink.keep_first) rc = CURLE_OK;
  if (rc != CURLE_OK) {
    resp.failure = sink.overflow ? Failure::too_large : kind_of(rc);
    resp.error = sink.overflow ? std::string("the reply was too long")
                               : std::string(*errbuf ? errbuf : curl_easy_strerror(rc));
    // The failure of the one request that went out, not of the repeat that was held back.
    if (attempt.refused && rc == CURLE_ABORTED_BY_CALLBACK) {
      resp.failure = Failure::other;
      resp.error = "the connection closed before any answer came";
    }
    resp.status = 0;
    resp.body.clear();
    resp.headers.clear();
    return resp;
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resp.status);
  return resp;
}

const Response& require_answer(const Response& resp) {
  if (!resp.answered()) throw TransportError(resp.failure, resp.error);
  return resp;
}

Response get(const std::string& url, const Headers& headers, std::chrono::milliseconds timeout) {
  Request r;
  r.method = "GET";
  r.url = url;
  r.headers = headers;
  r.timeout = timeout;
  return send(r);
}

std::string dump_ascii(const json& value) {
  // nlohmann writes "," and ":" with no spaces; the services accept either, and the form stays
  // ASCII-only so the bytes on the wire are plain.
  return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

Response post_json(const std::string& url, const json& body, const Headers& headers,
                   std::chrono::milliseconds timeout) {
  Request r;
  r.method = "POST";
  r.url = url;
  r.headers = headers;
  bool has_type = false;
  for (const auto& [k, v] : headers) has_type |= text::ascii_iequals(k, "Content-Type");
  if (!has_type) r.headers.emplace_back("Content-Type", "application/json");
  r.body = dump_ascii(body);
  r.timeout = timeout;
  return send(r);
}

std::pair<std::string, std::string> multipart(const std::vector<FormField>& fields, const FormFile& file,
                                              const std::string& boundary) {
  std::string out;
  for (const auto& f : fields) {
    out += "--" + boundary + "\r\n";
    out += "Content-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n";
    out += f.value + "\r\n";
  }
  out += "--" + boundary + "\r\n";
  out += "Content-Disposition: form-data; name=\"" + file.field + "\"; filename=\"" + file.filename + "\"\r\n";
  out += "Content-Type: " + file.content_type + "\r\n\r\n";
  out += file.bytes;
  out += "\r\n--" + boundary + "--\r\n";
  return {out, "multipart/form-data; boundary=" + boundary};
}

std::string percent_encode(std::string_view s, bool keep_slash) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (unsigned char c : s) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~' || (keep_slash && c == '/');
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string percent_decode(std::string_view s) {
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && val(s[i + 1]) >= 0 && val(s[i + 2]) >= 0) {
      out += static_cast<char>(val(s[i + 1]) * 16 + val(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::optional<UrlParts> split_url(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  UrlParts u;
  u.scheme = text::lower(url.substr(0, sep));
  if (u.scheme != "http" && u.scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return std::nullopt;
  auto close = authority.rfind(']');
  auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
    std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5) return std::nullopt;
    int p = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      p = p * 10 + (c - '0');
    }
    u.port = p;
    authority = authority.substr(0, colon);
  }
  u.host = std::string(authority);
  if (auto hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
  auto q = tail.find('?');
  u.path = std::string(tail.substr(0, q));
  if (q != std::string_view::npos) u.query = std::string(tail.substr(q + 1));
  if (u.path.empty()) u.path = "/";
  return u;
}

std::string host_header(const UrlParts& u) {
  int def = u.scheme == "https" ? 443 : 80;
  if (u.port && *u.port != def) return u.host + ":" + std::to_string(*u.port);
  return u.host;
}

std::string decode_lossy(std::string_view bytes) { return text::to_utf8(text::to_u32(bytes)); }

std::string client_name() {
  global_init();
  const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
  return std::string("libcurl/") + (v && v->version ? v->version : "?");
}

}  // namespace http
