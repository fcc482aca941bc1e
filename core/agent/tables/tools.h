#pragma once
// The tools a language model may call: 77 skill functions in a fixed order, each with its named
// parameters (kind and default), its description for the model and the callable that runs it.
//
// Until a skill's own subsystem binds its real function (through its registration entry, see
// core/agent/wiring.h), the entry runs its stand-in: the sentence the tool answers when nothing
// is connected or set up, never a claim that something was done.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json.h"

namespace agent {

enum class ParamKind { Text, Int, Bool };

struct ToolParam {
  std::string name;
  ParamKind kind = ParamKind::Text;
  std::optional<json> def;  // no value: the parameter is required
  bool required() const { return !def.has_value(); }
};

// Runs a tool: every parameter by name (defaults filled in) -> the sentence to speak.
using ToolFn = std::function<std::string(const json& args)>;

// A tool call's text argument: "" when it is missing or not a text.
inline std::string text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  return (it != args.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// Said by a tool whose subsystem has not bound it yet and that has no honest answer of its own
// without it.
inline constexpr std::string_view NOT_READY = "Sorry, sir -- I cannot do that yet.";

struct Tool {
  std::string name;
  std::vector<ToolParam> params;
  std::string description;
  ToolFn stand_in{};  // until the real function is bound; empty: NOT_READY
  // The description trimmed and cut before its first line break (the name when it is empty).
  std::string first_line() const;
  std::vector<std::string> param_names() const;
};

// What the Groq, Bedrock and Azure back-ends are given for one tool.
struct ToolSpec {
  std::string name;
  std::string first_line;
  std::vector<std::pair<std::string, std::string>> params;  // each name mapped to itself
};

// A model's call that the tool cannot take (unknown tool, missing or unexpected argument).
class ToolCallError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class ToolTable {
 public:
  ToolTable();
  ToolTable(const ToolTable&) = delete;
  ToolTable& operator=(const ToolTable&) = delete;

  size_t size() const { return tools_.size(); }
  const Tool& operator[](size_t i) const { return tools_[i]; }
  auto begin() const { return tools_.cbegin(); }
  auto end() const { return tools_.cend(); }
  const Tool* find(std::string_view name) const;
  std::vector<std::string> names() const;

  // The skill that owns a tool puts its real function in place; false for an unknown name
  // (subsystems bind through wiring::Registry::tool, which turns that into an error).
  bool bind(std::string_view name, ToolFn fn);
  // Back to the stand-in (tests).
  bool unbind(std::string_view name);
  // The callable now in place for a tool (empty for an unknown name).
  ToolFn fn(std::string_view name) const;

  // Checks and completes the arguments, then runs the tool. Throws ToolCallError when the
  // call does not fit the tool; whatever the tool throws passes through.
  std::string call(std::string_view name, const json& args) const;

 private:
  std::vector<Tool> tools_;
  // Each name to its row (the first with that name); the rows never change after construction.
  std::unordered_map<std::string_view, size_t> index_;
  mutable std::mutex mu_;
  // Shared, so that a call holds its function without copying what the function holds.
  std::vector<std::shared_ptr<const ToolFn>> fns_;
};

// The table, complete (77 entries) from the start of the program.
extern ToolTable TOOLS;

// The arguments a tool is run with: the given ones, converted to each parameter's kind, and
// the defaults of those not given. A missing required or an unknown argument throws
// ToolCallError; a JSON null counts as not given.
json bind_args(const Tool& tool, const json& args);

// One back-end triple per tool, in table order.
std::vector<ToolSpec> tool_specs();

// The stand-in a tool runs before its subsystem binds it (NOT_READY for an unknown name).
std::string stand_in(std::string_view name, const json& args);

// The rows of the table, in order (defined with the descriptions).
std::vector<Tool> tool_rows();

}  // namespace agent
