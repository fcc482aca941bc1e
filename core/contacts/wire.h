#pragma once
// The contacts book's registration entry: it puts the real book behind agent::contacts().
#include <memory>

#include "core/agent/neighbours.h"
#include "core/agent/wiring.h"

namespace contacts {

// The book as the grammar sees it: every call goes to the functions of contacts.h.
class FileBook : public agent::ContactsBook {
 public:
  std::vector<std::pair<std::string, std::string>> book() override;
  std::string norm(std::string_view name) override;
  bool is_known(std::string_view spoken) override;
  std::string kin(std::string_view name) override;
  std::string resolve(std::string_view spoken) override;
  int forget(std::string_view name) override;
  void learn(std::string_view spoken, std::string_view canonical) override;
  std::optional<std::string> family_of(std::string_view name) override;
};

void wire(wiring::Registry& r);

}  // namespace contacts
