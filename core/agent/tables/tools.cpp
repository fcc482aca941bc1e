#include "core/agent/tables/tools.h"

#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "base/yesno.h"

namespace agent {
namespace {

std::optional<long long> parse_int(const std::string& s) {
  std::string t = text::strip(s);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno == 0 && end && *end == '\0') return v;
  double d = std::strtod(t.c_str(), &end);
  if (end && *end == '\0' && std::isfinite(d)) return static_cast<long long>(d);
  return std::nullopt;
}

std::optional<json> convert(const json& v, ParamKind kind) {
  switch (kind) {
    case ParamKind::Text:
      if (v.is_string()) return v;
      if (v.is_boolean()) return json(v.get<bool>() ? "True" : "False");
      if (v.is_number_integer() || v.is_number_unsigned()) return json(v.dump());
      if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::floor(d) == d && std::fabs(d) < 1e15) return json(std::to_string(static_cast<long long>(d)));
        return json(v.dump());
      }
      return json(v.dump());
    case ParamKind::Int:
      if (v.is_number_integer() || v.is_number_unsigned()) return v;
      if (v.is_number_float() && std::isfinite(v.get<double>()))
        return json(static_cast<long long>(v.get<double>()));
      if (v.is_string())
        if (auto n = parse_int(v.get<std::string>())) return json(*n);
      return std::nullopt;
    case ParamKind::Bool: {
      if (v.is_boolean()) return v;
      if (v.is_number()) return json(v.get<double>() != 0.0);
      if (v.is_string())
        if (auto b = yesno::trimmed_word(v.get_ref<const std::string&>())) return json(*b);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

ToolFn stand_in_of(const Tool& t) {
  if (t.stand_in) return t.stand_in;
  return [](const json&) { return std::string(NOT_READY); };
}

}  // namespace

// ---- Tool

std::string Tool::first_line() const {
  std::string d = text::strip(description);
  if (d.empty()) return name;
  size_t nl = d.find_first_of("\r\n");
  return nl == std::string::npos ? d : d.substr(0, nl);
}

std::vector<std::string> Tool::param_names() const {
  std::vector<std::string> out;
  for (const ToolParam& p : params) out.push_back(p.name);
  return out;
}

json bind_args(const Tool& tool, const json& args) {
  if (!args.is_null() && !args.is_object())
    throw ToolCallError(tool.name + "() takes named arguments");
  static const json none = json::object();
  const json& given = args.is_object() ? args : none;  // read, never copied
  for (auto it = given.begin(); it != given.end(); ++it) {
    bool known = false;
    for (const ToolParam& p : tool.params) known = known || p.name == it.key();
    if (!known) throw ToolCallError(tool.name + "() got an unexpected argument '" + it.key() + "'");
  }
  json out = json::object();
  for (const ToolParam& p : tool.params) {
    auto it = given.find(p.name);
    std::optional<json> v;
    if (it != given.end() && !it->is_null()) {
      v = convert(*it, p.kind);
      // A value of the wrong kind falls back to the default where there is one; a required
      // parameter keeps what was given so that its tool can answer about it.
      if (!v) v = p.def ? *p.def : *it;
    } else if (p.def) {
      v = *p.def;
    } else {
      throw ToolCallError(tool.name + "() is missing the argument '" + p.name + "'");
    }
    out[p.name] = std::move(*v);
  }
  return out;
}

// ---- the table

ToolTable::ToolTable() : tools_(tool_rows()) {
  for (size_t i = 0; i < tools_.size(); ++i) {
    index_.emplace(tools_[i].name, i);
    fns_.push_back(std::make_shared<const ToolFn>(stand_in_of(tools_[i])));
  }
}

const Tool* ToolTable::find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &tools_[it->second];
}

std::vector<std::string> ToolTable::names() const {
  std::vector<std::string> out;
  for (const Tool& t : tools_) out.push_back(t.name);
  return out;
}

bool ToolTable::bind(std::string_view name, ToolFn fn) {
  for (size_t i = 0; i < tools_.size(); ++i) {
    if (tools_[i].name != name) continue;
    if (!fn) return unbind(name);
    auto held = std::make_shared<const ToolFn>(std::move(fn));
    std::lock_guard<std::mutex> g(mu_);
    fns_[i] = std::move(held);
    return true;
  }
  return false;
}

bool ToolTable::unbind(std::string_view name) {
  for (size_t i = 0; i < tools_.size(); ++i) {
    if (tools_[i].name != name) continue;
    auto held = std::make_shared<const ToolFn>(stand_in_of(tools_[i]));
    std::lock_guard<std::mutex> g(mu_);
    fns_[i] = std::move(held);
    return true;
  }
  return false;
}

ToolFn ToolTable::fn(std::string_view name) const {
  for (size_t i = 0; i < tools_.size(); ++i) {
    if (tools_[i].name != name) continue;
    std::lock_guard<std::mutex> g(mu_);
    return *fns_[i];
  }
  return {};
}

std::string ToolTable::call(std::string_view name, const json& args) const {
  const Tool* t = find(name);
  if (!t) throw ToolCallError("no tool named '" + std::string(name) + "'");
  json bound = bind_args(*t, args);
  std::shared_ptr<const ToolFn> f;  // held, so a tool may rebind tools while it runs
  {
    std::lock_guard<std::mutex> g(mu_);
    f = fns_[static_cast<size_t>(t - tools_.data())];
  }
  return (*f)(bound);
}

ToolTable TOOLS;

std::vector<ToolSpec> tool_specs() {
  std::vector<ToolSpec> out;
  for (const Tool& t : TOOLS) {
    ToolSpec s{t.name, t.first_line(), {}};
    for (const ToolParam& p : t.params) s.params.emplace_back(p.name, p.name);
    out.push_back(std::move(s));
  }
  return out;
}

// ---- stand-ins

std::string stand_in(std::string_view name, const json& args) {
  const Tool* t = TOOLS.find(name);
  if (!t || !t->stand_in) return std::string(NOT_READY);
  return t->stand_in(args);
}

}  // namespace agent
