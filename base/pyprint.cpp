#include "base/pyprint.h"

#include "base/text.h"

namespace pyprint {

Value raw(std::string printed) {
  Value v;
  v.kind = Value::Kind::Raw;
  v.s = std::move(printed);
  return v;
}

Value tuple(std::vector<Value> items) {
  Value v;
  v.kind = Value::Kind::Tuple;
  v.items = std::move(items);
  return v;
}

Value list(std::vector<Value> items) {
  Value v;
  v.kind = Value::Kind::List;
  v.items = std::move(items);
  return v;
}

Value dict(std::vector<std::pair<Value, Value>> entries) {
  Value v;
  v.kind = Value::Kind::Dict;
  v.entries = std::move(entries);
  return v;
}

Value from_json(const nlohmann::ordered_json& j) {
  if (j.is_null()) return Value();
  if (j.is_boolean()) return Value(j.get<bool>());
  if (j.is_number_integer()) return Value(j.get<long long>());
  if (j.is_number_float()) return raw(j.dump());
  if (j.is_string()) return Value(j.get<std::string>());
  if (j.is_array()) {
    std::vector<Value> items;
    for (const auto& e : j) items.push_back(from_json(e));
    return list(std::move(items));
  }
  std::vector<std::pair<Value, Value>> entries;
  for (const auto& [k, e] : j.items()) entries.emplace_back(Value(k), from_json(e));
  return dict(std::move(entries));
}

std::string repr(const Value& v) {
  using K = Value::Kind;
  switch (v.kind) {
    case K::None:
      return "None";
    case K::Bool:
      return v.b ? "True" : "False";
    case K::Int:
      return std::to_string(v.i);
    case K::Str:
      return text::repr(v.s);
    case K::Raw:
      return v.s;
    case K::Tuple:
    case K::List: {
      std::string out = v.kind == K::Tuple ? "(" : "[";
      for (size_t n = 0; n < v.items.size(); ++n) {
        if (n) out += ", ";
        out += repr(v.items[n]);
      }
      if (v.kind == K::Tuple && v.items.size() == 1) out += ",";
      out += v.kind == K::Tuple ? ")" : "]";
      return out;
    }
    case K::Dict: {
      std::string out = "{";
      for (size_t n = 0; n < v.entries.size(); ++n) {
        if (n) out += ", ";
        out += repr(v.entries[n].first) + ": " + repr(v.entries[n].second);
      }
      return out + "}";
    }
  }
  return "None";
}

}  // namespace pyprint
