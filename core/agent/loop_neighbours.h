#pragma once
// What the agent loop calls of other subsystems: the phone layer, messaging, the screen agents and
// the PC's front window (the tool-call guards are phone mode's face).
//
// Each is a hook with the least stand-in its owner's contract allows (no phone is connected, no
// window is in front), so the model chain answers everything until the owner fills the hook from
// its registration entry:
//     agent::_front_window_title.set(my_title);   // nullptr puts the stand-in back
// Tests fill them the same way.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace agent {

template <class Sig>
class Hook;

template <class R, class... A>
class Hook<R(A...)> {
 public:
  using Fn = std::function<R(A...)>;
  explicit Hook(R (*stand_in)(A...)) : stand_in_(stand_in) {}
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  void set(Fn fn) {
    std::lock_guard<std::mutex> g(mu_);
    fn_ = std::move(fn);
  }
  bool filled() const {
    std::lock_guard<std::mutex> g(mu_);
    return static_cast<bool>(fn_);
  }
  R operator()(A... a) const {
    Fn fn;
    {
      std::lock_guard<std::mutex> g(mu_);
      fn = fn_;
    }
    if (fn) return fn(std::forward<A>(a)...);
    return stand_in_(std::forward<A>(a)...);
  }

 private:
  mutable std::mutex mu_;
  Fn fn_;
  R (*stand_in_)(A...);
};

using Text = std::string;
using MaybeText = std::optional<std::string>;
using Words = std::vector<std::string>;

// Stand-ins shared by the hooks here and in the other headers.
Text _same_text(const Text& t);
Text _empty_text();
MaybeText _no_answer(const Text& t);
Words _no_words();



}  // namespace agent
