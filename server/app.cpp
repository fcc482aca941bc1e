// The route table and everything a request meets between the socket and its handler.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "base/http.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/text.h"
#include "base/yesno.h"
#include "server/http.h"

namespace server {
namespace {

// Names compare without regard to ASCII case and the first match wins, so a second header of the
// same name is not seen through this.
std::optional<std::string> find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (text::ascii_iequals(k, name)) return v;
  return std::nullopt;
}

std::string trim_ws(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// ---- inputs

json error(json loc, std::string msg, std::string type) {
  // One entry of the "detail" list. loc is the path to the input at fault, such as "query" then
  // "page", or "body" then a field name.
  return {{"loc", std::move(loc)}, {"msg", std::move(msg)}, {"type", std::move(type)}};
}

// Gives the readable half of a refusal; kind_type gives the matching code. A new Kind needs a case
// in both, and in as_kind and query_as_kind, or it ends in an empty text or no value.
const char* kind_message(Kind k) {
  switch (k) {
    case Kind::text: return "str type expected";
    case Kind::boolean: return "value could not be parsed to a boolean";
    case Kind::integer: return "value is not a valid integer";
    case Kind::number: return "value is not a valid number";
    case Kind::list: return "value is not a valid list";
    case Kind::object: return "value is not a valid dict";
  }
  return "";
}

const char* kind_type(Kind k) {
  switch (k) {
    case Kind::text: return "type_error.str";
    case Kind::boolean: return "type_error.bool";
    case Kind::integer: return "type_error.integer";
    case Kind::number: return "type_error.float";
    case Kind::list: return "type_error.list";
    case Kind::object: return "type_error.dict";
  }
  return "";
}

std::optional<json> read_integer(std::string_view s) {
  std::string t = trim_ws(s);
  // i is the first place a digit must stand. "+7" gives 7, while a lone sign, "7.0" and "7a" give
  // no value.
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  if (i >= t.size() || t.size() > 19) return std::nullopt;
  for (std::size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return std::nullopt;
  return json(std::stoll(t));
}

// A JSON value as a field of that kind, or no value.
std::optional<json> as_kind(const json& v, Kind k) {
  switch (k) {
    case Kind::text:
      if (v.is_string()) return v;
      return std::nullopt;
    case Kind::boolean:
      if (v.is_boolean()) return v;
      // The integers 0 and 1 count as booleans; 2 is refused, and so is 1.0, which the parser
      // reads as a floating-point number.
      if (v.is_number_integer() && (v.get<long long>() == 0 || v.get<long long>() == 1))
        return json(v.get<long long>() == 1);
      if (v.is_string())
        if (auto b = yesno::word_or_letter(v.get<std::string>())) return json(*b);
      return std::nullopt;
    case Kind::integer:
      // Nothing is converted here: a quoted "5" in the body is refused, although the query text 5
      // is accepted by query_as_kind, since a query carries nothing but text.
      if (v.is_number_integer()) return v;
      return std::nullopt;
    case Kind::number:
      if (v.is_number()) return v;
      return std::nullopt;
    case Kind::list:
      if (v.is_array()) return v;
      return std::nullopt;
    case Kind::object:
      if (v.is_object()) return v;
      return std::nullopt;
  }
  return std::nullopt;
}

// A query text as a parameter of that kind, or no value.
std::optional<json> query_as_kind(const std::string& s, Kind k) {
  switch (k) {
    case Kind::text: return json(s);
    case Kind::boolean:
      if (auto b = yesno::word_or_letter(s)) return json(*b);
      return std::nullopt;
    case Kind::integer: return read_integer(s);
    case Kind::number:
      try {
        std::size_t used = 0;
        double d = std::stod(s, &used);
        // stod stops at the first character it cannot use, so "12abc" uses 2 of 5 characters and
        // is refused. An empty text makes it throw and ends in the same refusal.
        if (used == s.size()) return json(d);
      } catch (const std::exception&) {
        // not a number (or out of range): refused below like any other wrong kind
      }
      return std::nullopt;
    // A query text cannot form a list or an object, so a value that is present is refused; a
    // missing optional one still takes its default.
    case Kind::list:
    case Kind::object: return std::nullopt;
  }
  return std::nullopt;
}

// Fills req.model and req.args; the errors of FastAPI's "detail" list, empty when all is well.
json validate(const RouteOptions& o, Request& req) {
  // Errors of the query and of the body fields are gathered, so one answer can name several. A
  // body that is no usable object ends the check early. After any error run_on_loop answers 422
  // and the handler does not run, so half-filled args or a half-filled model are not used.
  json errors = json::array();
  req.args = json::object();
  for (const auto& q : o.query) {
    auto raw = req.query(q.name);
    if (!raw && q.required) {
      errors.push_back(error({"query", q.name}, "field required", "value_error.missing"));
    } else if (!raw) {
      // The default is stored as it stands, without a check against the kind.
      req.args[q.name] = q.def;
    } else if (auto v = query_as_kind(*raw, q.kind)) {
      req.args[q.name] = *v;
    } else {
      errors.push_back(error({"query", q.name}, kind_message(q.kind), kind_type(q.kind)));
    }
  }
  // Without a model the body is not parsed here; the handler can read it through
  // Request::json_body.
  if (!o.model) return errors;
  std::optional<json> body;
  if (!req.body.empty()) {
    auto parsed = json_io::parse_checked(req.body, json_io::OUTSIDE_DEPTH, true);
    if (parsed.fault == json_io::Parsed::Fault::too_deep)
      print::tagged("server", req.method + " " + req.path + ": body nested deeper than " +
                                  std::to_string(json_io::OUTSIDE_DEPTH) + " levels", 300);
    if (!parsed.value) {
      errors.push_back(error({"body", 0}, "invalid JSON", "value_error.jsondecode"));
      return errors;
    }
    body = std::move(*parsed.value);
  }
  if (!body) {
    // No body at all: every field is missing (required ones are errors).
    body = json::object();
    // A field without a default is required. When there is none and body_required is off, the
    // empty object passes through the loop below and the model is made of defaults alone.
    bool any_required = o.model->body_required || std::any_of(o.model->fields.begin(), o.model->fields.end(),
                                                              [](const Field& f) { return !f.def; });
    if (any_required) {
      errors.push_back(error({"body"}, "field required", "value_error.missing"));
      return errors;
    }
  }
  if (!body->is_object()) {
    errors.push_back(error({"body"}, "value is not a valid dict", "type_error.dict"));
    return errors;
  }
  // Declared fields alone are copied, so extra names in the body are dropped without an error. A
  // field sent as null is not a missing one: as_kind refuses null for each kind, and the default
  // is not used.
  json model = json::object();
  for (const auto& f : o.model->fields) {
    auto it = body->find(f.name);
    if (it == body->end()) {
      if (f.def) model[f.name] = *f.def;
      else errors.push_back(error({"body", f.name}, "field required", "value_error.missing"));
      continue;
    }
    if (auto v = as_kind(*it, f.kind)) model[f.name] = std::move(*v);
    else errors.push_back(error({"body", f.name}, kind_message(f.kind), kind_type(f.kind)));
  }
  req.model = std::move(model);
  return errors;
}

// The media type of a JSON route's body: "application/json", with or without parameters. No
// body needs none.
bool json_media(const Request& req) {
  auto type = req.header("content-type");
  if (!type) return req.body.empty();
  // Without a ';' find gives npos and substr keeps the whole value. "Application/JSON;
  // charset=utf-8" passes, since the parameters are cut off and the case is lowered.
  return text::ascii_lower(trim_ws(std::string_view(*type).substr(0, type->find(';')))) == "application/json";
}

// Splits a route path into the pieces that Pattern::match walks: "/files/{id}/raw" becomes the
// literal "/files/", the segment id and the literal "/raw". An unclosed brace, or anything after a
// {name:path}, throws, so a bad route fails when it is added and not when it is requested.
App::Pattern compile(std::string_view path) {
  App::Pattern p;
  std::string lit;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '{') {
      std::size_t close = path.find('}', i);
      if (close == std::string_view::npos) throw std::invalid_argument("bad route path " + std::string(path));
      // Cleared after the move because a moved-from string has unspecified content, and the next
      // literal is appended to it.
      if (!lit.empty()) p.pieces.push_back({App::Pattern::Piece::literal, std::move(lit)}), lit.clear();
      std::string name(path.substr(i + 1, close - i - 1));
      if (text::endswith(name, ":path")) {
        // The 5 is the length of ":path". This piece takes all that remains of the path, which is
        // why it must be the last.
        p.pieces.push_back({App::Pattern::Piece::rest, name.substr(0, name.size() - 5)});
        if (close + 1 != path.size()) throw std::invalid_argument("{name:path} must end " + std::string(path));
      } else {
        p.pieces.push_back({App::Pattern::Piece::segment, name});
      }
      i = close + 1;
    } else {
      lit.push_back(path[i++]);
    }
  }
  if (!lit.empty()) p.pieces.push_back({App::Pattern::Piece::literal, std::move(lit)});
  return p;
}

bool method_fits(const App::Route& r, std::string_view method) {
  if (r.method == "*" || r.method == method) return true;
  // A GET route serves HEAD as well; find lists HEAD beside GET in the Allow header to agree with
  // this.
  if (method == "HEAD" && r.method == "GET") return true;
  return false;
}

bool mount_covers(const App::Route& r, std::string_view path) {
  // The character after the prefix must be a slash: the mount /static covers /static and
  // /static/a.js but not /staticfile.
  return path == r.path || (path.size() > r.path.size() && path.substr(0, r.path.size()) == r.path &&
                            path[r.path.size()] == '/');
}

Response serve_file(const App::Route& r, const Request& req) {
  // For the mount /static, the path /static/js/a.js gives "js/a.js". The prefix itself gives an
  // empty rel and a 404: there is no folder listing and no index page.
  std::string rel = req.path.size() > r.path.size() ? req.path.substr(r.path.size() + 1) : "";
  // A NUL byte would cut the name short at c_str(), so the file opened would not be the one named.
  if (rel.empty() || rel.find('\\') != std::string::npos || rel.find('\0') != std::string::npos)
    return Response::json({{"detail", "Not Found"}}, 404);
  for (const auto& part : text::split(rel, "/"))
    if (part == "..") return Response::json({{"detail", "Not Found"}}, 404);
  std::error_code ec;
  fs::path root = fs::canonical(r.folder, ec);
  if (ec) return Response::json({{"detail", "Not Found"}}, 404);
  // Symbolic links are resolved too, so the check below sees where the file really lies. The path
  // /static//etc/hosts leaves a rel that starts with a slash; joining it replaces root altogether,
  // and the comparison with root is what refuses it.
  fs::path file = fs::weakly_canonical(root / fs::path(rel), ec);
  if (ec || !fs::is_regular_file(file, ec)) return Response::json({{"detail", "Not Found"}}, 404);
  // Compares whole path components, not characters: with the root /srv/web, the file
  // /srv/website/a differs at "web" although the text begins alike. The file lies inside when each
  // component of root was matched.
  auto [end, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (end != root.end()) return Response::json({{"detail", "Not Found"}}, 404);
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return Response::json({{"detail", "Not Found"}}, 404);
  std::string bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return Response::bytes(std::move(bytes), media_type(file.filename().string())).header("Cache-Control", "no-store");
}

}  // namespace

std::optional<json> Request::json_body(bool allow_bom) const {
  auto parsed = json_io::parse_checked(body, json_io::OUTSIDE_DEPTH, allow_bom);
  // Nesting that is too deep throws, and answering turns that into a 400; other bad JSON gives no
  // value, which the caller has to check.
  if (parsed.fault == json_io::Parsed::Fault::too_deep)
    throw BodyRefused("body nested deeper than " + std::to_string(json_io::OUTSIDE_DEPTH) + " levels");
  return std::move(parsed.value);
}

// ---- Request

std::optional<std::string> Request::header(std::string_view name) const { return find_header(headers, name); }

std::optional<std::string> Request::cookie(std::string_view name) const {
  std::optional<std::string> found;
  for (const auto& [k, v] : headers) {
    // This compare is exact, unlike find_header, so the header name has to be in lower case
    // already.
    if (k != "cookie") continue;
    std::string_view rest = v;
    while (!rest.empty()) {
      std::size_t semi = rest.find(';');
      std::string_view part = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      std::size_t eq = part.find('=');
      // The first '=' splits the part, so "t=x=y" has the value "x=y". A part without one gets an
      // empty key and its whole text as the value. With "a=1; a=2" the later one wins and the
      // result is 2.
      std::string key = trim_ws(eq == std::string_view::npos ? std::string_view{} : part.substr(0, eq));
      std::string val = trim_ws(eq == std::string_view::npos ? part : part.substr(eq + 1));
      if (key == name) found = val;
    }
  }
  return found;
}

// Parses the query string anew at each call. For "page=1&page=2" the result is 2, and a name given
// without '=' yields an empty text, not a missing value.
std::optional<std::string> Request::query(std::string_view name) const {
  std::optional<std::string> found;
  for (auto& [k, v] : parse_query(query_string))
    if (k == name) found = v;
  return found;
}

// An unknown name and an empty {name:path} both give an empty text; a plain segment that matched
// is not empty.
std::string Request::param(std::string_view name) const {
  auto it = params.find(std::string(name));
  return it == params.end() ? "" : it->second;
}

// ---- Response

Response Response::json(const nlohmann::ordered_json& body, int status) {
  Response r;
  r.status = status;
  r.content_type = "application/json";
  // Invalid UTF-8 is replaced instead of making dump throw, so bad bytes in a text do not cost the
  // whole answer.
  r.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return r;
}

Response Response::text(std::string body, int status, std::string content_type) {
  Response r;
  r.status = status;
  r.content_type = std::move(content_type);
  r.body = std::move(body);
  return r;
}

Response Response::html(std::string body, int status) {
  return text(std::move(body), status, "text/html; charset=utf-8");
}

Response Response::bytes(std::string body, std::string content_type, int status) {
  return text(std::move(body), status, std::move(content_type));
}

Response Response::empty(int status) {
  Response r;
  r.status = status;
  return r;
}

Response Response::redirect(std::string location, int status) {
  Response r = empty(status);
  r.header("Location", std::move(location));
  return r;
}

// Appends and does not replace, so several Set-Cookie headers can stand side by side; get_header
// then gives the first of a name.
Response& Response::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Response& Response::set_cookie(const Cookie& c) {
  std::string v = c.name + "=" + c.value;
  if (c.http_only) v += "; HttpOnly";
  if (!c.path.empty()) v += "; Path=" + c.path;
  if (!c.same_site.empty()) v += "; SameSite=" + c.same_site;
  return header("Set-Cookie", v);
}

std::optional<std::string> Response::get_header(std::string_view name) const { return find_header(headers, name); }

// ---- Pattern

bool App::Pattern::match(std::string_view path, std::map<std::string, std::string>& params) const {
  // pos counts the characters used so far and does not pass the end, so substr cannot throw. With
  // "/files/{id}/raw" and "/files/7/raw" it goes 7, 8, 12, and 12 is the full length: a match.
  // Characters left over at the end mean no match.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.type == Piece::literal) {
      if (path.substr(pos, p.text.size()) != p.text) return false;
      pos += p.text.size();
    } else if (p.type == Piece::segment) {
      std::size_t end = path.find('/', pos);
      if (end == std::string_view::npos) end = path.size();
      // An empty segment does not match, so "/files//raw" is refused.
      if (end == pos) return false;
      // Written while the match is still going on, so a failure further along leaves entries
      // behind; the callers here use a fresh map for each route.
      params[p.text] = std::string(path.substr(pos, end - pos));
      pos = end;
    } else {
      // Keeps the slashes in the remainder, which may also be empty.
      params[p.text] = std::string(path.substr(pos));
      pos = path.size();
    }
  }
  return pos == path.size();
}

// ---- App

App::App(std::string title) : title_(std::move(title)) {}

void App::add(std::string method, std::string path, Handler handler, RouteOptions options) {
  Route r;
  r.type = Route::http;
  r.method = std::move(method);
  // Has to come before path is moved into the route, since compile reads it.
  r.pattern = compile(path);
  r.path = std::move(path);
  r.handler = std::move(handler);
  r.options = std::move(options);
  routes_.push_back(std::move(r));
}

void App::mount(std::string prefix, fs::path folder, std::string name) {
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  Route r;
  r.type = Route::mount;
  r.method = "*";
  r.path = std::move(prefix);
  r.folder = std::move(folder);
  r.options.name = std::move(name);
  routes_.push_back(std::move(r));
}

void App::websocket(std::string path, WsHandler handler, std::string name) {
  Route r;
  // Shares the table with the HTTP routes, but find skips this type and find_websocket takes no
  // other, so one path can serve both.
  r.type = Route::websocket;
  r.method = "GET";
  r.pattern = compile(path);
  r.path = std::move(path);
  r.ws_handler = std::move(handler);
  r.options.name = std::move(name);
  routes_.push_back(std::move(r));
}

std::optional<Response> App::before(const Request& req) const {
  // A response from the middleware ends the request there; no value lets it go on.
  if (middleware_) return middleware_(req);
  return std::nullopt;
}

std::optional<Response> App::admit_websocket(const Request& req) const {
  if (ws_admission_) return ws_admission_(req);
  return std::nullopt;
}

App::Found App::find(const Request& req) const {
  Found f;
  std::vector<std::string> allowed;
  // The first fitting route in the order of adding wins, so a fixed path such as /files/new must
  // be added before /files/{id}. A route that fits the path but not the method does not end the
  // search, since a later one may fit both.
  for (const auto& r : routes_) {
    if (r.type == Route::websocket) continue;
    std::map<std::string, std::string> params;
    bool hit = r.type == Route::mount ? mount_covers(r, req.path) : r.pattern.match(req.path, params);
    if (!hit) continue;
    if (r.type == Route::mount && req.method != "GET" && req.method != "HEAD") {
      allowed.push_back("GET");
      allowed.push_back("HEAD");
      continue;
    }
    if (method_fits(r, req.method)) {
      // Points into routes_, so adding a route while a Found is in use could leave it dangling.
      f.route = &r;
      f.params = std::move(params);
      return f;
    }
    allowed.push_back(r.method);
    if (r.method == "GET") allowed.push_back("HEAD");
  }
  // 404 when no route knew the path, 405 when one did but for another method. A POST to a path
  // with a GET route alone gives 405 and "GET, HEAD".
  f.status = allowed.empty() ? 404 : 405;
  // unique removes neighbouring duplicates, so the list must be sorted first.
  std::sort(allowed.begin(), allowed.end());
  allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
  f.allow = text::join(allowed, ", ");
  return f;
}

const App::Route* App::find_websocket(std::string_view path) const {
  for (const auto& r : routes_) {
    std::map<std::string, std::string> params;
    // The values matched here are dropped; a caller that needs them has to match the route's
    // pattern again.
    if (r.type == Route::websocket && r.pattern.match(path, params)) return &r;
  }
  return nullptr;
}

Response App::no_route(const Found& found) {
  if (found.status == 405)
    return Response::json({{"detail", "Method Not Allowed"}}, 405).header("Allow", found.allow);
  return Response::json({{"detail", "Not Found"}}, 404);
}

namespace {

// Any failure of the route's own code as the route's answer.
template <class F>
auto answering(const App::Route& route, Request& req, F&& f) -> decltype(f()) {
  // The return type follows f, so the same handling serves run_on_loop, which may give no answer,
  // and run_handler, which must give one. The refusal text of BodyRefused goes to the client.
  try {
    return f();
  } catch (const BodyRefused& e) {
    print::tagged("server", req.method + " " + req.path + ": " + e.what(), 300);
    return Response::json({{"detail", e.what()}}, 400);
  } catch (const std::exception& e) {
    // The cause goes to the log, redacted, while the client gets a fixed text without details.
    print::tagged("server", (route.options.name.empty() ? route.path : route.options.name) + " failed: " +
                                print::redact(print::describe(e)), 300);
    return Response::text("Internal Server Error", 500);
  }
}

}  // namespace

// No value means that work is left for run_handler: a file of a mount, or the handler of a pool
// route. The order is media type (415), inputs (422), quick answer, handler. validate fills args
// and model in req, so run_handler needs the same req afterwards; it repeats none of these checks.
std::optional<Response> App::run_on_loop(const Route& route, Request& req) const {
  return answering(route, req, [&]() -> std::optional<Response> {
    // Leaves reading the file to run_handler.
    if (route.type == Route::mount) return std::nullopt;
    if ((route.options.model || route.options.json) && !json_media(req))
      return Response::json({{"detail", "Unsupported Media Type"}}, 415);
    json errors = validate(route.options, req);
    if (!errors.empty()) return Response::json({{"detail", errors}}, 422);
    if (route.options.quick)
      if (auto answer = route.options.quick(req)) return answer;
    if (!route.options.pool) return route.handler(req);
    return std::nullopt;
  });
}

Response App::run_handler(const Route& route, Request& req) const {
  return answering(route, req, [&]() -> Response {
    if (route.type == Route::mount) return serve_file(route, req);
    return route.handler(req);
  });
}

// Does both steps one after the other on the calling thread, so a pool route runs here as well.
Response App::run(const Route& route, Request& req) const {
  if (auto answer = run_on_loop(route, req)) return std::move(*answer);
  return run_handler(route, req);
}

Response App::handle(Request req) const {
  Response r = [&] {
    // A caller that has already split the target is left alone.
    if (req.path.empty()) split_target(req);
    // Runs before the route is looked up, so the middleware also sees requests for unknown paths,
    // and params is not filled yet.
    if (auto refused = before(req)) return std::move(*refused);
    Found f = find(req);
    if (!f.route) return no_route(f);
    req.params = std::move(f.params);
    // A limit of 0 means no limit here; a body of exactly the limit passes.
    if (f.route->options.body_limit && req.body.size() > f.route->options.body_limit)
      return Response::json({{"detail", "Request Entity Too Large"}}, 413);
    return run(*f.route, req);
  }();
  // Stands outside the lambda so that refusals and errors pass through it like any other answer.
  finish(r);
  return r;
}

// ---- helpers

std::string media_type(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  std::size_t lead = 0;
  while (lead < base.size() && base[lead] == '.') ++lead;
  std::size_t dot = base.rfind('.');
  // A dot among the leading ones starts no extension: ".js" has lead 1 and dot 0 and gets the
  // general type, while "a.JS" gives ".js".
  if (dot == std::string_view::npos || dot < lead) return "application/octet-stream";
  std::string ext = text::lower(base.substr(dot));
  static const std::pair<const char*, const char*> TYPES[] = {
      {".js", "text/javascript; charset=utf-8"},   {".css", "text/css; charset=utf-8"},
      {".woff2", "font/woff2"},                    {".glb", "model/gltf-binary"},
      {".ogg", "audio/ogg"},                       {".html", "text/html; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [e, t] : TYPES)
    if (ext == e) return t;
  return "application/octet-stream";
}

std::string url_decode(std::string_view s, bool plus_space) {
  if (!plus_space) return http::percent_decode(s);
  // '+' is a space only where the form encoding wrote it; a "%2B" decodes to '+' afterwards.
  std::string spaced(s);
  for (char& c : spaced)
    if (c == '+') c = ' ';
  return http::percent_decode(spaced);
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view qs) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!qs.empty()) {
    // Splits before decoding, so an encoded %26 or %3D stays part of its name or value. "a=1&&b"
    // gives a with 1 and b with an empty text; the empty part between is skipped.
    std::size_t amp = qs.find('&');
    std::string_view part = qs.substr(0, amp);
    qs = amp == std::string_view::npos ? std::string_view{} : qs.substr(amp + 1);
    if (part.empty()) continue;
    std::size_t eq = part.find('=');
    std::string_view k = part.substr(0, eq);
    std::string_view v = eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1);
    out.emplace_back(url_decode(k, true), url_decode(v, true));
  }
  return out;
}

void split_target(Request& req) {
  std::string_view t = req.target;
  std::size_t q = t.find('?');
  // The path is decoded before routing, so an encoded %2F separates segments like a plain slash.
  // The query string stays encoded, because parse_query must split it first.
  req.path = url_decode(t.substr(0, q));
  req.query_string = q == std::string_view::npos ? "" : std::string(t.substr(q + 1));
}

}  // namespace server
