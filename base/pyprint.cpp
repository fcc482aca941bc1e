/*
 * Builds printable values and writes them, or JSON directly, in Python's notation. There are two
 * printing paths: repr() of a Value calls itself for nested items, while repr() of JSON walks with
 * a stack of its own; both write floats through float_repr() and quote texts through text::repr(),
 * so the same data prints alike. from_json() leads from the second form to the first. str() and
 * int_of() build on the JSON path, int_of() for the text in its error message.
 */
#include "base/pyprint.h"

#include <cmath>
#include <stdexcept>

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
  // A Value has no kind for floats, so the digits are fixed here and repr() later copies them
  // unquoted.
  if (j.is_number_float()) return raw(float_repr(j.get<double>()));
  if (j.is_string()) return Value(j.get<std::string>());
  if (j.is_array()) {
    std::vector<Value> items;
    for (const auto& e : j) items.push_back(from_json(e));
    return list(std::move(items));
  }
  // Only an object is left at this point; its entries keep the order of the JSON.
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
      // A tuple of one item needs the comma, as in "(1,)"; without it Python would read plain
      // brackets.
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

std::string float_repr(double d) {
  // The JSON writer's digits are already the shortest; it only turns to an exponent one power
  // earlier than Python does.
  std::string s = nlohmann::json(d).dump();
  const double a = std::fabs(d);
  const auto e = s.find_first_of("eE");
  // Only from 1e15 up to 1e16 do the two notations differ; outside that range the writer's text is
  // returned as it is.
  if (e == std::string::npos || a < 1e15 || a >= 1e16) return s;
  std::string mant = s.substr(0, e);
  const bool neg = !mant.empty() && mant[0] == '-';
  if (neg) mant.erase(0, 1);
  const auto dot = mant.find('.');
  const long whole = static_cast<long>(dot == std::string::npos ? mant.size() : dot);
  std::string digits = mant;
  if (dot != std::string::npos) digits.erase(dot, 1);
  // Where the decimal point falls, counted in digits from the left. "1.5e+15" has one whole digit,
  // so 1 + 15 = 16: "15" is padded with 14 zeros and gets ".0". With 17 digits, as in
  // 1234567890123456.5, the point goes before the last one.
  const long point = whole + std::stol(s.substr(e + 1));
  std::string out = static_cast<long>(digits.size()) <= point
                        ? digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0"
                        : digits.substr(0, static_cast<std::size_t>(point)) + "." +
                              digits.substr(static_cast<std::size_t>(point));
  return neg ? "-" + out : out;
}

namespace {

std::string scalar_repr(const nlohmann::ordered_json& v) {
  if (v.is_null()) return "None";
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_string()) return text::repr(v.get_ref<const std::string&>());
  if (v.is_number_float()) return float_repr(v.get<double>());
  // Whole numbers only; dump() prints signed and unsigned ones in full.
  return v.dump();
}

}  // namespace

std::string repr(const nlohmann::ordered_json& root) {
  using It = nlohmann::ordered_json::const_iterator;
  // One array or object whose closing bracket is still to be written; `first` holds back the comma
  // before its first item.
  struct Open {
    It it, end;
    bool object;
    bool first = true;
  };
  std::string out;
  std::vector<Open> open;
  auto enter = [&](const nlohmann::ordered_json& v) {
    if (v.is_array() || v.is_object()) {
      out += v.is_object() ? '{' : '[';
      open.push_back({v.cbegin(), v.cend(), v.is_object()});
    } else {
      out += scalar_repr(v);
    }
  };
  enter(root);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.it == top.end) {
      out += top.object ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (!top.first) out += ", ";
    top.first = false;
    const auto& child = *top.it;
    if (top.object) out += text::repr(top.it.key()) + ": ";
    // Moved on before entering the child, so that the walk resumes at the next item once the child
    // is closed.
    ++top.it;
    enter(child);  // may grow `open`, so `top` is not used after it
  }
  return out;
}

std::string str(const nlohmann::ordered_json& j) {
  if (j.is_string()) return j.get<std::string>();
  return repr(j);
}

long int_of(const nlohmann::ordered_json& j) {
  if (j.is_number_integer()) return j.get<long>();
  // Whole numbers were taken above, so this is a float: 2.9 gives 2 and -2.9 gives -2.
  if (j.is_number()) return static_cast<long>(std::trunc(j.get<double>()));
  if (j.is_boolean()) return j.get<bool>() ? 1 : 0;
  if (!j.is_string()) throw std::invalid_argument("int() argument must be a string or a number");
  std::string s = text::strip(j.get<std::string>());
  size_t used = 0;
  long n = 0;
  try {
    n = std::stol(s, &used);
  } catch (const std::exception&) {
    // Covers both no digits and a number out of range: zero characters used fails the length check
    // below.
    used = 0;
  }
  // stol stops at the first character it cannot use: "92a" uses 2 of 3, "0x10" 1 of 4. An empty
  // text needs its own test, as 0 used equals its size of 0.
  if (s.empty() || used != s.size())
    throw std::invalid_argument("invalid literal for int() with base 10: " + repr(j));
  return n;
}

}  // namespace pyprint
