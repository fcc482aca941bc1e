#include "core/learned/wire.h"

#include "core/agent/phone_apps_neighbours.h"
#include "core/agent/router_neighbours.h"
#include "core/learned/learned.h"
#include "base/trace.h"

namespace learned {

void wire(wiring::Registry& r) {
  r.warm("learned.trace", [] { (void)trace::on(); });
  r.warm("learned._WHO_AFTER", [] {
    (void)_word_list("warm");
    (void)find_person(json::array({{{"find", {{"web", "text=to ab"}}}}}));
  });
  agent::learned::match.set([](const std::string& text, double floor) -> std::pair<std::optional<std::string>, double> {
    auto [name, hits] = match(text, static_cast<int>(floor));
    return {name, static_cast<double>(hits)};
  });
  agent::learned::where_of.set([](const std::string& name) { return where_of(name); });
  agent::learned::slots_of.set([](const std::string& name) { return slots_of(name); });
  agent::learned::last_options.set([] {
    std::vector<std::string> out;
    json rec = last_options();
    if (rec.contains("options") && rec["options"].is_array())
      for (const json& o : rec["options"])
        if (o.is_string()) out.push_back(o.get<std::string>());
    return out;
  });
  agent::learned::clear_last_options.set([] { clear_last_options(); });
  agent::learned::play.set([](const std::string& name, const json& values, const json& serial) {
    // The phone target may be one id or a list of them; a replay drives one phone.
    std::string id;
    if (serial.is_string()) id = serial.get<std::string>();
    else if (serial.is_array() && !serial.empty() && serial[0].is_string()) id = serial[0].get<std::string>();
    return play(name, values, id);
  });
}

}  // namespace learned
