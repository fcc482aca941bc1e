#pragma once
// The local web application's own small framework: requests, responses, request models, the
// route table and WebSocket sessions. No networking here (serve.h runs an App on a socket), so
// route files include only this header and read like their route table:
//
//     void add_setup_routes(server::App& app, server::Context& ctx) {
//       app.add("GET", "/api/setup/state", [&](const server::Request&) {
//         return server::Response::json({{"done", false}});
//       }, {.name = "setup_state"});
//       app.add("POST", "/api/command", command, {.model = &models::Cmd, .name = "command"});
//     }
//
// Matching: mounts and routes are tried in the order they were added; the first whose path
// matches answers. A path that nothing matches gets 404 {"detail": "Not Found"}; a path that
// some route matches but not with this method gets 405 {"detail": "Method Not Allowed"} with an
// Allow header. GET routes answer HEAD too (headers only).
//
// Path patterns: literal text, "{name}" for one non-empty segment (no "/"), and "{name:path}"
// for the rest of the path, slashes included, possibly empty. Handlers see the path
// percent-decoded but never normalised ("." and ".." are left as sent).
//
// Threads: each route says where its handler runs. On the worker pool (the default) for
// anything that may block: the network, a child process, disk reads of any size, a lock that a
// model call or a tool may hold. On the event loop (.pool = false) when it cannot block. A
// route's quick answer (.quick) runs on the loop before a pool handler, for the cases that need
// nothing that blocks. A body over 16 KiB is always read on the pool.
#include <chrono>
#include <stdexcept>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace server {

namespace fs = std::filesystem;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;        // as sent, e.g. "GET"
  std::string target;        // as sent: path and query
  std::string path;          // percent-decoded, without the query, not normalised
  std::string query_string;  // after "?", as sent
  HeaderList headers;        // names in lower case, in the order sent
  std::string body;
  std::map<std::string, std::string> params;  // path parameters ({slug}, {rel:path})
  json model;  // the declared body model, filled with defaults; null when the route has none
  json args;   // the declared query parameters, typed and defaulted; {} when none

  // First header of that name (any case), or no value.
  std::optional<std::string> header(std::string_view name) const;
  // The cookie of that name (the last one when sent twice), or no value.
  std::optional<std::string> cookie(std::string_view name) const;
  // The query parameter of that name, decoded (the last one when repeated), or no value.
  std::optional<std::string> query(std::string_view name) const;
  // A path parameter; "" when the pattern has none of that name.
  std::string param(std::string_view name) const;
  // The body as JSON within the limits for outside text; no value when it is not JSON. A body
  // nested deeper than json_io::OUTSIDE_DEPTH throws BodyRefused, which the route table answers
  // with 400 and one "[server]" line.
  std::optional<json> json_body(bool allow_bom = false) const;
};

struct BodyRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Cookie {
  std::string name;
  std::string value;
  bool http_only = true;
  std::string same_site = "Strict";  // "Strict", "Lax", "None" or "" (left out)
  std::string path = "/";
};

struct Response {
  int status = 200;
  std::string content_type;  // no Content-Type header when empty
  HeaderList headers;
  std::string body;

  // JSON text of `body` (UTF-8 kept, invalid bytes replaced), "application/json".
  static Response json(const nlohmann::ordered_json& body, int status = 200);
  static Response text(std::string body, int status = 200,
                       std::string content_type = "text/plain; charset=utf-8");
  static Response html(std::string body, int status = 200);
  static Response bytes(std::string body, std::string content_type, int status = 200);
  // No body and no media type.
  static Response empty(int status);
  static Response redirect(std::string location, int status = 302);

  Response& header(std::string name, std::string value);
  Response& set_cookie(const Cookie& cookie);
  // First header of that name (any case), or no value.
  std::optional<std::string> get_header(std::string_view name) const;
};

// ---- request models: the declared JSON bodies
enum class Kind { text, boolean, integer, number, list, object };

struct Field {
  std::string name;
  Kind kind;
  std::optional<nlohmann::ordered_json> def = std::nullopt;  // none: the field is required
};

// A JSON object body: each declared field is filled from the key of the same name, or its
// default; other keys are ignored. A body that is not a JSON object, a required field that is
// absent or a value of the wrong kind is refused with 422 {"detail": [errors]} before the
// handler runs.
struct Model {
  std::string name;
  std::vector<Field> fields;
  bool body_required = false;  // no body at all is refused even when every field has a default
};

// A typed query parameter with its default; a value that does not read as its kind gets 422.
// A yes/no parameter reads by yesno::word_or_letter (base/yesno.h), as a yes/no body field given
// as text does.
struct QueryParam {
  std::string name;
  Kind kind = Kind::text;
  nlohmann::ordered_json def = nullptr;
  bool required = false;  // absent: 422 instead of the default
};

inline constexpr std::size_t JSON_BODY_LIMIT = 1 << 20;

// The part of a pool handler that cannot block: an answer, or none to hand the request on.
using QuickHandler = std::function<std::optional<Response>(const Request&)>;

struct RouteOptions {
  bool pool = true;                        // run on the worker pool
  QuickHandler quick = {};                 // tried on the event loop first
  const Model* model = nullptr;            // the declared JSON body, if any
  // The handler reads a JSON body itself. With a model or this, a body sent as anything but
  // "application/json" (or with no media type) gets 415: a page elsewhere can then only send
  // such a body with a preflight, which this server never grants.
  bool json = false;
  std::vector<QueryParam> query = {};      // typed query parameters
  std::size_t body_limit = JSON_BODY_LIMIT;  // larger bodies get 413
  std::string name = {};                   // the handler's name (documentation, errors)
};

using Handler = std::function<Response(const Request&)>;

// ---- WebSocket sessions
// A WebSocket that has been accepted. Sends queue the frame and return at once (safe from any
// thread); receive() blocks the calling thread. The session handler runs on a thread of its
// own and the socket closes when the handler returns and the last reference goes.
class WebSocket {
 public:
  struct Message {
    enum Type { text, binary, closed, timeout } type = closed;
    std::string data;
  };
  virtual ~WebSocket() = default;
  // The handshake request (path, query, headers, cookies).
  virtual const Request& request() const = 0;
  // The next frame; `closed` once the socket is closed, `timeout` when none came in time.
  virtual Message receive(std::chrono::milliseconds timeout = std::chrono::milliseconds::max()) = 0;
  // False when the socket is closed already.
  virtual bool send_text(std::string data) = 0;
  virtual bool send_binary(std::string data) = 0;
  // Sends a close frame (once) and ends the session.
  virtual void close(int code = 1000, std::string reason = {}) = 0;
  virtual bool is_open() const = 0;
};

using WsHandler = std::function<void(std::shared_ptr<WebSocket>)>;

// ---- the application
class App {
 public:
  // Runs before routing for every HTTP request; an answer stops the request there.
  using Middleware = std::function<std::optional<Response>(const Request&)>;
  // Runs on every answer just before it is sent: refusals, unrouted paths and errors too.
  using Finish = std::function<void(Response&)>;

  explicit App(std::string title = "Vantorix");

  // A route. `method` is "GET", "POST", ... or "*" for any method.
  void add(std::string method, std::string path, Handler handler, RouteOptions options = {});
  // Files of `folder` under `prefix` (GET and HEAD): a path with a ".." step, a backslash or a
  // NUL, a folder, a missing file or anything resolving outside `folder` gets 404.
  void mount(std::string prefix, fs::path folder, std::string name = {});
  // A WebSocket endpoint. Before the handshake is accepted the admission test (if set) may
  // refuse it with an HTTP answer.
  void websocket(std::string path, WsHandler handler, std::string name = {});

  void set_middleware(Middleware middleware) { middleware_ = std::move(middleware); }
  void set_ws_admission(Middleware admission) { ws_admission_ = std::move(admission); }
  void set_finish(Finish finish) { finish_ = std::move(finish); }
  const std::string& title() const { return title_; }

  // ---- used by the server (and tests)
  struct Pattern {
    struct Piece {
      enum Type { literal, segment, rest } type;
      std::string text;  // literal text, or the parameter's name
    };
    std::vector<Piece> pieces;
    bool match(std::string_view path, std::map<std::string, std::string>& params) const;
  };
  struct Route {
    enum Type { http, mount, websocket } type = http;
    std::string method;   // "*" for any
    std::string path;     // as registered
    Pattern pattern;
    Handler handler;
    WsHandler ws_handler;
    RouteOptions options;
    fs::path folder;      // mounts
  };
  struct Found {
    const Route* route = nullptr;  // null: see `status`
    int status = 0;                // 404 or 405 when no route
    std::string allow;             // for 405
    std::map<std::string, std::string> params;
  };

  const std::vector<Route>& routes() const { return routes_; }
  std::optional<Response> before(const Request& req) const;
  std::optional<Response> admit_websocket(const Request& req) const;
  void finish(Response& r) const {
    if (finish_) finish_(r);
  }
  Found find(const Request& req) const;
  const Route* find_websocket(std::string_view path) const;
  // Validates the declared inputs, then runs the handler; errors become 422 or 500 answers.
  Response run(const Route& route, Request& req) const;
  // run() in two parts. The first, for the event loop: the checks, the quick answer and a loop
  // handler; no value when the request is left to run_handler on the pool.
  std::optional<Response> run_on_loop(const Route& route, Request& req) const;
  Response run_handler(const Route& route, Request& req) const;
  // The answer for a request that found no route (404 or 405).
  static Response no_route(const Found& found);
  // The whole path for one request without a network: middleware, routing, handler.
  Response handle(Request req) const;

 private:
  std::string title_;
  std::vector<Route> routes_;
  Middleware middleware_;
  Middleware ws_admission_;
  Finish finish_;
};

// Media type by file extension (lower-cased): the page's assets; others
// "application/octet-stream". Text types carry "; charset=utf-8".
std::string media_type(std::string_view file_name);

// Percent-decoding as URLs use it; `plus_space` also turns "+" into a space (query strings).
std::string url_decode(std::string_view s, bool plus_space = false);

// Parses "a=1&b=2" into decoded pairs in order.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view qs);

// Fills path and query_string from target.
void split_target(Request& req);

}  // namespace server
