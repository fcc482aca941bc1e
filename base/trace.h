#pragma once
// The trace log: one timestamped line per event, indented by the calling thread's nesting depth.
// The program opens it once at start-up, when tracing is on, and it stays open; nothing is
// written before that or while VANTORIX_TEST holds a value.
#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace trace {

// Opens the log at `path` for appending, the user's alone (also a file an older run left
// readable), in place of one opened before. A log that cannot be opened leaves the lines to the
// console.
void open(const std::filesystem::path& path);
// The path given to open(); empty before.
std::filesystem::path path();

// Appends "HH:MM:SS <indent><text>" under the trace lock. A line the log cannot take is printed
// after "[trace]".
void t(std::string_view text) noexcept;
// t() of each line in turn, the stamp taken once, in one write: lines that belong together cost
// the log one write.
void t(std::initializer_list<std::string_view> lines) noexcept;

// Whether t() writes now.
bool on();

// The text with line feeds as blanks, cut to `limit` characters with "..." after the cut.
std::string _short(std::string_view text, std::size_t limit = 110);
// Two blanks per level of the calling thread's depth.
std::string _indent();
// A duration as the return and failure lines show it: one decimal and "s".
std::string _secs(double secs);

// One nesting level for the calling thread while it lives (call lines of wrapped operations).
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// ---- traced calls
// How an argument or a result shows in a call line: a text quoted as a literal (a result text as
// it is), yes/no as True/False, a number, a list of texts as a list, a value with a sentence
// (`said`) as that sentence.
std::string _arg(std::string_view s);
inline std::string _arg(const std::string& s) { return _arg(std::string_view(s)); }
inline std::string _arg(const char* s) { return _arg(std::string_view(s)); }
std::string _arg(bool b);
std::string _arg(long long n);
inline std::string _arg(int n) { return _arg(static_cast<long long>(n)); }
std::string _arg(double d);
// The shown arguments as a tuple: (), ('a',), ('a', 'b').
std::string _tuple(const std::vector<std::string>& shown);
// "!! label FAILED after N.Ns: kind('message')".
void _failed(std::string_view label, double secs, const std::exception& e) noexcept;

template <class R>
std::string _result(const R& r) {
  if constexpr (std::is_convertible_v<const R&, std::string_view>) {
    return std::string(std::string_view(r));
  } else if constexpr (requires { r.said; }) {
    return r.said;
  } else if constexpr (requires { r.has_value(); *r; }) {
    return r.has_value() ? _result(*r) : std::string("None");
  } else if constexpr (requires { r.begin(); r.end(); }) {
    std::string out = "[";
    for (const auto& v : r) out += (out.size() > 1 ? ", " : "") + _arg(v);
    return out + "]";
  } else {
    return _arg(r);
  }
}

// Runs `fn` as the traced function `label` whose arguments show as `tuple`: the call line at the
// caller's depth, one level deeper while it runs, then the return line with the result, or the
// failure line before the same error passes on. While nothing is written, only the depth is kept.
template <class Fn>
decltype(auto) call_shown(std::string_view label, const std::string& tuple, Fn&& fn) {
  using R = decltype(fn());
  if (!on()) {
    Scope deeper;
    return fn();
  }
  const auto start = std::chrono::steady_clock::now();
  auto secs = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  t("-> " + std::string(label) + " " + _short(tuple, 80));
  try {
    if constexpr (std::is_void_v<R>) {
      {
        Scope deeper;
        fn();
      }
      t("<- " + std::string(label) + "  " + _secs(secs()) + "  None");
    } else {
      R out = [&]() -> R {
        Scope deeper;
        return fn();
      }();
      t("<- " + std::string(label) + "  " + _secs(secs()) + "  " + _short(_result(out)));
      return out;
    }
  } catch (const std::exception& e) {
    _failed(label, secs(), e);
    throw;
  }
}

// call_shown with the arguments as the call line shows them.
template <class Fn, class... A>
decltype(auto) call(std::string_view label, Fn&& fn, const A&... args) {
  if (!on()) {
    Scope deeper;
    return fn();
  }
  return call_shown(label, _tuple({_arg(args)...}), std::forward<Fn>(fn));
}

}  // namespace trace
