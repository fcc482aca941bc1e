// Developer-mode documentation of the route table: /openapi.json and a plain page of it at
// /docs and /redoc. Built from the table at each request, so every group shows up.
#include "server/groups.h"

#include "base/text.h"

namespace server {
namespace {

const char* kind_schema(Kind k) {
  switch (k) {
    case Kind::text: return "string";
    case Kind::boolean: return "boolean";
    case Kind::integer: return "integer";
    case Kind::number: return "number";
    case Kind::list: return "array";
    case Kind::object: return "object";
  }
  return "string";
}

json openapi(const App& app) {
  json paths = json::object();
  json schemas = json::object();
  for (const auto& r : app.routes()) {
    if (r.type == App::Route::mount) continue;
    json op = {{"operationId", r.options.name.empty() ? r.path : r.options.name}};
    if (r.type == App::Route::websocket) op["description"] = "WebSocket";
    json params = json::array();
    for (const auto& q : r.options.query)
      params.push_back({{"name", q.name}, {"in", "query"}, {"required", false},
                        {"schema", {{"type", kind_schema(q.kind)}, {"default", q.def}}}});
    for (const auto& piece : r.pattern.pieces)
      if (piece.type != App::Pattern::Piece::literal)
        params.push_back({{"name", piece.text}, {"in", "path"}, {"required", true}, {"schema", {{"type", "string"}}}});
    if (!params.empty()) op["parameters"] = params;
    if (const Model* m = r.options.model) {
      json props = json::object();
      json required = json::array();
      for (const auto& f : m->fields) {
        props[f.name] = {{"type", kind_schema(f.kind)}};
        if (f.def) props[f.name]["default"] = *f.def;
        else required.push_back(f.name);
      }
      schemas[m->name] = {{"title", m->name}, {"type", "object"}, {"properties", props}};
      if (!required.empty()) schemas[m->name]["required"] = required;
      op["requestBody"] = {{"required", true},
                           {"content", {{"application/json", {{"schema", {{"$ref", "#/components/schemas/" + m->name}}}}}}}};
    }
    std::string method = r.method == "*" ? "get" : text::ascii_lower(r.method);
    paths[r.path][method] = op;
  }
  return {{"openapi", "3.0.2"},
          {"info", {{"title", app.title()}, {"version", "0.1.0"}}},
          {"paths", paths},
          {"components", {{"schemas", schemas}}}};
}

std::string esc(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

Response page(const App& app) {
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + esc(app.title()) +
                     " API</title><style>body{font-family:monospace;margin:2em}td{padding:2px 12px}</style>"
                     "</head><body><h1>" + esc(app.title()) + " API</h1><p><a href=\"/openapi.json\">openapi.json</a></p><table>";
  for (const auto& r : app.routes()) {
    std::string kind = r.type == App::Route::mount ? "files" : r.type == App::Route::websocket ? "WebSocket" : r.method;
    std::string what = r.options.name;
    if (r.options.model) what += " (" + r.options.model->name + ")";
    if (r.type == App::Route::mount) what = r.folder.string();
    html += "<tr><td>" + esc(kind) + "</td><td>" + esc(r.path) + "</td><td>" + esc(what) + "</td></tr>";
  }
  html += "</table></body></html>";
  return Response::html(html);
}

}  // namespace

void add_docs_routes(App& app, Context&) {
  // On the loop: built in memory from the route table, nothing to wait for.
  app.add("GET", "/openapi.json", [&app](const Request&) { return Response::json(openapi(app)); },
          {.pool = false, .name = "openapi"});
  app.add("GET", "/docs", [&app](const Request&) { return page(app); }, {.pool = false, .name = "docs"});
  app.add("GET", "/redoc", [&app](const Request&) { return page(app); }, {.pool = false, .name = "redoc"});
}

}  // namespace server
