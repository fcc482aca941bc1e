#include "core/screen/wire.h"

#include "core/phones/neighbours.h"
#include "core/screen/screen.h"

namespace screen {

void wire(wiring::Registry& r) {
  phones::set_front_app([](const std::string& serial) { return phone_front_app(serial); });
  r.warm("screen.patterns", [] {
    (void)_rid_parts("com.example:id/send_button");
    (void)is_empty_box(Item{"Type a message", 0, 0, false, "EditText", "uiautomator"});
  });
}

}  // namespace screen
