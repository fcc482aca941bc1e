#pragma once
// How one subsystem reaches another that sits beside or above it: through the owner's face, a
// struct of required function slots declared in a header named after the owner, next to the
// stand-ins the program runs while the owner is not wired. The owner installs its face once from
// its registration entry (wiring::Registry::install); consumers call through it:
//     seams::app_control->in_chat_context()
// A face leaves no slot out: a slot has no default, so a face that forgets one does not compile.
//
// Faces are installed before the program's threads start, so a call reads the face without a
// lock. Tests that change a face do it through seams::Scoped, between the calls they make.
#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace seams {

template <class Sig>
class Slot;

template <class R, class... A>
class Slot<R(A...)> {
 public:
  Slot() = delete;
  Slot(std::nullptr_t) = delete;
  // A null function or an empty std::function would only fail at the first call: refused here.
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Slot> && std::is_invocable_r_v<R, F&, A...>)
  Slot(F f) : fn_(std::move(f)) {
    if (!fn_) throw std::invalid_argument("a face slot needs a function");
  }

  R operator()(A... a) const { return fn_(std::forward<A>(a)...); }

 private:
  std::function<R(A...)> fn_;
};

// One line of the catalogue: a face, whether its owner installed it, and why not.
struct FaceState {
  std::string owner;
  bool installed = false;
  std::string reason;  // "" for a face whose owner is built
};

class FaceBase {
 public:
  FaceBase(const FaceBase&) = delete;
  FaceBase& operator=(const FaceBase&) = delete;

  const std::string& owner() const { return owner_; }
  bool installed() const { return installed_; }
  // Why the stand-ins answer: the owner is not built yet ("" for a built owner).
  const std::string& reason() const { return reason_; }

 protected:
  FaceBase(std::string owner, std::string reason);
  ~FaceBase();

  std::string owner_;
  std::string reason_;
  bool installed_ = false;
};

// Every face the program has, sorted by owner. A face joins when it is constructed, so none can
// be declared and left out of the wiring test and the self-test.
std::vector<FaceState> catalogue();
// The faces not installed, as the self-test lists them.
std::vector<FaceState> not_installed();

template <class F>
class Face : public FaceBase {
 public:
  // `stand_ins` makes the face the program runs until the owner installs its own; `reason`
  // says why the owner is missing when it is not built.
  Face(std::string owner, F (*stand_ins)(), std::string reason = "")
      : FaceBase(std::move(owner), std::move(reason)) {
    cur_ = &kept_.emplace_back(stand_ins());
  }

  const F* operator->() const { return cur_; }
  const F& operator*() const { return *cur_; }

  // The owner's face replaces the one in use. Earlier faces are kept: a call may still be
  // running in one, and no face the program ran is ever freed under it.
  void install(F face) {
    cur_ = &kept_.emplace_back(std::move(face));
    installed_ = true;
  }

 private:
  template <class>
  friend class Scoped;
  std::list<F> kept_;
  F* cur_ = nullptr;
};

// For tests: a copy of the face in use that the test may change slot by slot; the face in use
// before comes back when it ends.
//     seams::Scoped<seams::AppControl> ac(seams::app_control);
//     ac->in_chat_context = [] { return true; };
template <class F>
class Scoped {
 public:
  explicit Scoped(Face<F>& face)
      : face_(face), before_(face.cur_), was_installed_(face.installed_) {
    face_.kept_.push_back(*face.cur_);
    mine_ = std::prev(face_.kept_.end());
    face_.cur_ = &*mine_;
  }
  ~Scoped() {
    face_.cur_ = before_;
    face_.installed_ = was_installed_;
    face_.kept_.erase(mine_);
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

  F* operator->() { return &*mine_; }
  F& operator*() { return *mine_; }

 private:
  Face<F>& face_;
  F* before_;
  bool was_installed_;
  typename std::list<F>::iterator mine_;
};

}  // namespace seams
