#pragma once
// A serialised piece of a request that is the same from call to call (the tool declarations):
// made once, and again only when what it is made from changes. Thread-safe.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace brains {

template <class Source>
class KeptBytes {
 public:
  // The bytes `make(src)` gives, remade only when `src` differs from the last one made from.
  template <class Make, class Same>
  std::shared_ptr<const std::string> get(const Source& src, Make make, Same same) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!from_ || !same(*from_, src)) {
      bytes_ = std::make_shared<const std::string>(make(src));
      from_ = src;
    }
    return bytes_;
  }

 private:
  std::mutex mu_;
  std::optional<Source> from_;
  std::shared_ptr<const std::string> bytes_;
};

}  // namespace brains
