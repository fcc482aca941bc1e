#include "core/contacts/wire.h"

#include "core/agent/contacts_face.h"
#include "core/contacts/contacts.h"

namespace contacts {

std::vector<std::pair<std::string, std::string>> FileBook::book() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, value] : _book()) out.emplace_back(key, value_text(value));
  return out;
}

std::string FileBook::norm(std::string_view name) { return _norm(name); }
bool FileBook::is_known(std::string_view spoken) { return contacts::is_known(spoken); }
std::string FileBook::kin(std::string_view name) { return contacts::kin(name); }
std::string FileBook::resolve(std::string_view spoken) { return contacts::resolve(spoken); }
int FileBook::forget(std::string_view name) { return contacts::forget(name); }
void FileBook::learn(std::string_view spoken, std::string_view canonical) { contacts::learn(spoken, canonical); }
std::optional<std::string> FileBook::family_of(std::string_view name) { return contacts::family_of(name); }

void wire(wiring::Registry& r) {
  agent::set_contacts(std::make_shared<FileBook>());
  r.install(seams::contacts, {.kin_names = kin_names});
  r.warm("contacts._never_norm", [] { _never_norm(); });
  r.warm("contacts._family_keys", [] { _family_keys(); });
}

}  // namespace contacts
