#pragma once
// Values printed the Python way: None, True/False, whole numbers, floats' shortest digits, quoted
// texts, (tuples,), [lists] and {maps}. The self-test's report prints probe keys and results so,
// and the trace log prints JSON values from the page so.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pyprint {

struct Value {
  enum class Kind { None, Bool, Int, Str, Tuple, List, Dict, Raw } kind = Kind::None;
  bool b = false;
  long long i = 0;
  std::string s;
  std::vector<Value> items;                        // Tuple, List
  std::vector<std::pair<Value, Value>> entries;    // Dict, in order

  Value() = default;
  Value(bool v) : kind(Kind::Bool), b(v) {}
  Value(int v) : kind(Kind::Int), i(v) {}
  Value(long v) : kind(Kind::Int), i(v) {}
  Value(long long v) : kind(Kind::Int), i(v) {}
  Value(unsigned long v) : kind(Kind::Int), i(static_cast<long long>(v)) {}
  Value(const char* v) : kind(Kind::Str), s(v) {}
  Value(std::string v) : kind(Kind::Str), s(std::move(v)) {}
  template <class T>
  Value(const std::optional<T>& v) : Value(v ? Value(*v) : Value()) {}
  template <class A, class B>
  Value(const std::pair<A, B>& p) : kind(Kind::Tuple), items{Value(p.first), Value(p.second)} {}
};

// Already in printed form (a float's digits, say).
Value raw(std::string printed);
Value tuple(std::vector<Value> items);
Value list(std::vector<Value> items);
Value dict(std::vector<std::pair<Value, Value>> entries);
// JSON as Python reads it: objects become maps, arrays lists, floats are written as whole
// numbers only when integral.
Value from_json(const nlohmann::ordered_json& j);

std::string repr(const Value& v);

// Python's repr()/str() of a float: the shortest digits that read back the same, in fixed form
// from 1e-4 up to but not including 1e16, else with an exponent ("1e+16", "1e-05").
std::string float_repr(double d);
// Python's repr() of a JSON value read as Python reads it. Walks without recursion, so any depth
// of outside input is safe.
std::string repr(const nlohmann::ordered_json& j);
// Python's str(): a text as it stands, anything else as repr().
std::string str(const nlohmann::ordered_json& j);

// Python's int() of a setting or argument: whole numbers as they are, floats cut toward zero,
// True/False as 1/0, a text of digits with blanks around it. Anything else throws
// std::invalid_argument with Python's message.
long int_of(const nlohmann::ordered_json& j);

}  // namespace pyprint
