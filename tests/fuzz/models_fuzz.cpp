// The declared request bodies and typed query parameters of the route table: an outside body
// and query either fill the model with values of the declared kinds or get a 422 list of errors
// (a body nested too deep for its route's own reading gets 400). Never a crash or another answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/http.h"
#include "server/models.h"

namespace {

using server::Kind;

const std::vector<const server::Model*>& models() {
  static const std::vector<const server::Model*> all = {
      &server::models::Pick,     &server::models::TrainStart,  &server::models::TrainSave,
      &server::models::TrainRun, &server::models::WifiPair,    &server::models::WifiConnect,
      &server::models::WifiUsb,  &server::models::Cmd,         &server::models::CallTurn,
      &server::models::HomeDev,  &server::models::PersonaPick, &server::models::VoicePick,
      &server::models::ElevenKey};
  return all;
}

const std::vector<server::QueryParam> QUERY = {
    {"t", Kind::text, ""}, {"b", Kind::boolean, false}, {"i", Kind::integer, 0}, {"n", Kind::number, 0.0}};

bool of_kind(const json& v, Kind k) {
  switch (k) {
    case Kind::text: return v.is_string();
    case Kind::boolean: return v.is_boolean();
    case Kind::integer: return v.is_number_integer();
    case Kind::number: return v.is_number();
    case Kind::list: return v.is_array();
    case Kind::object: return v.is_object();
  }
  return false;
}

const server::App& app() {
  static const server::App a = [] {
    server::App app;
    for (std::size_t i = 0; i < models().size(); ++i)
      app.add("POST", "/m/" + std::to_string(i), [i](const server::Request& r) {
        // Checked here: a NaN from the query reaches the handler as a number but not through JSON.
        bool kinds = r.model.size() == models()[i]->fields.size();
        std::size_t k = 0;
        for (auto it = r.model.begin(); kinds && it != r.model.end(); ++it, ++k)
          kinds = it.key() == models()[i]->fields[k].name && of_kind(it.value(), models()[i]->fields[k].kind);
        for (const auto& q : QUERY) kinds = kinds && of_kind(r.args[q.name], q.kind);
        return server::Response::json({{"kinds", kinds}});
      }, {.model = models()[i], .query = QUERY});
    // A route that reads its body itself, as the page-state route does.
    app.add("POST", "/raw", [](const server::Request& r) {
      return server::Response::json({{"object", r.json_body().value_or(json()).is_object()}});
    });
    return app;
  }();
  return a;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

// Input: one byte choosing the route, the query string up to the first newline, then the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pick = data[0] % (models().size() + 1);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t nl = rest.find('\n');
  std::string_view query = nl == std::string_view::npos ? std::string_view() : rest.substr(0, nl);
  server::Request req;
  req.method = "POST";
  req.target = (pick == models().size() ? "/raw" : "/m/" + std::to_string(pick)) + "?" + std::string(query);
  req.body = std::string(nl == std::string_view::npos ? rest : rest.substr(nl + 1));
  // As the page sends them: a JSON route refuses any other body (its own test holds that).
  req.headers.emplace_back("content-type", "application/json");
  server::Response res = app().handle(req);
  json out = json::parse(res.body);

  if (pick == models().size()) {
    check(res.status == 200 || res.status == 400);
    return 0;
  }
  if (res.status == 422) {
    check(out["detail"].is_array() && !out["detail"].empty());
    for (const json& e : out["detail"]) check(e.contains("loc") && e["msg"].is_string() && e["type"].is_string());
    return 0;
  }
  check(res.status == 200);
  // Exactly the declared fields, in their order, each of its kind; query parameters of theirs.
  check(out["kinds"] == true);
  return 0;
}
