#include "core/skills/sites/wire.h"

#include "core/skills/sites/site_builder.h"

namespace site_builder {

void wire(wiring::Registry& r) {
  // The page patterns compile here so the first build does not pay for them.
  r.warm("site_builder.patterns", [] {
    (void)slug_of(std::string("x"));
    (void)_title_of(std::string("<title>x</title>"), "");
    (void)_extract_html(std::string("<html></html>"));
  });
}

}  // namespace site_builder
