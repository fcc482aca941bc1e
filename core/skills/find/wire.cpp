#include "core/skills/find/wire.h"

#include "base/pyprint.h"
#include "core/agent/find_face.h"
#include "core/skills/find/find.h"

namespace finding {

void wire(wiring::Registry& r) {
  using agent::text_arg;
  r.tool("page_answer", [](const json& a) { return page_answer(text_arg(a, "question")); });
  r.tool("contact_exists", [](const json& a) { return contact_exists(text_arg(a, "name"), text_arg(a, "app")); });
  r.tool("contact_number", [](const json& a) { return contact_number(text_arg(a, "name")); });
  r.tool("find_in_app", [](const json& a) {
    return find_in_app(text_arg(a, "what"), text_arg(a, "app"), text_arg(a, "question"));
  });
  r.tool("site_search", [](const json& a) { return site_search(text_arg(a, "query"), text_arg(a, "site")); });

  r.install(seams::find_skill,
            {
                .contact_ask = [](const std::string& t) { return _contact_ask(t); },
                .find_app = [](const std::string& t) { return _find_app(t); },
                .find_question =
                    [](const std::string& t) {
                      auto found = _find_question(t);
                      if (!found) return seams::FindRequest{};
                      return seams::FindRequest{found->first, found->second};
                    },
            },
            {{"core.agent", "_contact_ask", [](const std::vector<pyprint::Value>& args) {
                return pyprint::Value(_contact_ask(args.empty() ? std::string() : args[0].s));
              }}});
  r.warm("finding.NOT_ON_SCREEN_RE", [] { (void)NOT_ON_SCREEN_RE(); });
  r.warm("finding.HAS_PERSON_RE", [] { (void)HAS_PERSON_RE(); });
  r.warm("finding.FIND_WHERE_RE", [] { (void)FIND_WHERE_RE(); });
  r.warm("finding.FIND_VERB_RE", [] { (void)FIND_VERB_RE(); });
  r.warm("finding.FIND_ASK_RE", [] { (void)FIND_ASK_RE(); });
  r.warm("finding.FIND_NOT_RE", [] { (void)FIND_NOT_RE(); });
  // The question shapes and word patterns inside the two parsers.
  r.warm("finding.patterns", [] {
    (void)_contact_ask("koi friend hai");
    (void)_find_terms_rx("amazon pe dekh kya");
  });
}

}  // namespace finding
