#include "tests/fakes/fake_gemini.h"

namespace fakes {
namespace {

std::string model_of(const std::string& path) {
  auto at = path.find("/models/");
  if (at == std::string::npos) return "";
  std::string m = path.substr(at + 8);
  auto colon = m.find(':');
  return colon == std::string::npos ? m : m.substr(0, colon);
}

json usage(std::optional<int> in, std::optional<int> out) {
  json u = json::object();
  if (in) u["promptTokenCount"] = *in;
  if (out) u["candidatesTokenCount"] = *out;
  return u;
}

}  // namespace

Reply gemini_text(const std::string& text, std::optional<int> prompt_tokens, std::optional<int> answer_tokens) {
  json body{{"candidates", json::array({{{"content", {{"role", "model"}, {"parts", json::array({{{"text", text}}})}}},
                                         {"finishReason", "STOP"}}})}};
  if (prompt_tokens || answer_tokens) body["usageMetadata"] = usage(prompt_tokens, answer_tokens);
  return Reply::of(body);
}

Reply gemini_calls(const std::vector<std::pair<std::string, json>>& calls, const std::string& text) {
  json parts = json::array();
  if (!text.empty()) parts.push_back({{"text", text}});
  for (const auto& [name, args] : calls) {
    json fc{{"name", name}};
    if (!args.is_null()) fc["args"] = args;
    parts.push_back({{"functionCall", fc}});
  }
  return Reply::of(json{{"candidates", json::array({{{"content", {{"role", "model"}, {"parts", parts}}},
                                                      {"finishReason", "STOP"}}})},
                        {"usageMetadata", {{"promptTokenCount", 100}, {"candidatesTokenCount", 5}}}});
}

Reply gemini_empty() {
  return Reply::of(json{{"candidates", json::array({{{"content", {{"role", "model"}, {"parts", json::array()}}}}})}});
}

std::string GeminiRequest::all_text() const {
  std::string out;
  if (!body.contains("contents")) return out;
  for (const json& turn : body["contents"]) {
    if (!turn.contains("parts")) continue;
    for (const json& p : turn["parts"]) {
      if (!out.empty()) out += "\n";
      if (p.contains("text")) out += p["text"].get<std::string>();
      else if (p.contains("inlineData")) out += "<audio>";
    }
  }
  return out;
}

bool GeminiRequest::has_audio() const { return all_text().find("<audio>") != std::string::npos; }

FakeGemini::FakeGemini() {
  http_.handle([this](const Recorded& rec) { return next(rec); });
}

void FakeGemini::push(Reply r) { push("", std::move(r)); }

void FakeGemini::push(const std::string& model, Reply r) {
  std::lock_guard<std::mutex> g(mu_);
  queue_.emplace_back(model, std::move(r));
}

void FakeGemini::fallback(Reply r) {
  std::lock_guard<std::mutex> g(mu_);
  fallback_ = std::move(r);
}

Reply FakeGemini::next(const Recorded& rec) {
  std::string model = model_of(rec.path);
  std::lock_guard<std::mutex> g(mu_);
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (it->first == model) {
      Reply r = std::move(it->second);
      queue_.erase(it);
      return r;
    }
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (it->first.empty()) {
      Reply r = std::move(it->second);
      queue_.erase(it);
      return r;
    }
  if (fallback_) return *fallback_;
  return gemini_error(500, "INTERNAL", "nothing scripted for " + model);
}

std::vector<GeminiRequest> FakeGemini::requests() const {
  std::vector<GeminiRequest> out;
  for (const Recorded& r : http_.requests()) {
    GeminiRequest g;
    g.model = model_of(r.path);
    g.key = r.header("x-goog-api-key").value_or("");
    g.body = json::parse(r.body, nullptr, false);
    g.raw = r;
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace fakes
