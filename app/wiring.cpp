#include "app/wiring.h"

#include <mutex>

#include "core/agents/wire.h"
#include "core/bridge/wire.h"
#include "core/calls/wire.h"
#include "core/contacts/wire.h"
#include "core/language/wire.h"
#include "core/learned/wire.h"
#include "core/loop/wire.h"
#include "core/live/wire.h"
#include "core/pc/wire.h"
#include "core/phones/wire.h"
#include "core/repair/wire.h"
#include "core/router/wire.h"
#include "core/screen/wire.h"
#include "core/services/wire.h"
#include "core/skills/app_control/wire.h"
#include "core/skills/calling/wire.h"
#include "core/skills/chat_apps/wire.h"
#include "core/skills/devices/wire.h"
#include "core/skills/find/wire.h"
#include "core/skills/messaging/wire.h"
#include "core/skills/phone_apps/wire.h"
#include "core/skills/search/wire.h"
#include "core/skills/shop/wire.h"
#include "core/skills/web/wire.h"
#include "core/skills/whatsapp_pc/wire.h"
#include "core/skills/sites/wire.h"
#include "core/skills/smart_home/wire.h"
#include "core/speech/wire.h"
#include "core/watchers/wire.h"
#include "server/wire.h"

namespace vantorix_main {

const std::vector<Subsystem>& SUBSYSTEMS() {
  static const std::vector<Subsystem> list = {
      {"language", language::wire},
      {"agent", agent::wire},
      {"brains", nullptr},
      {"contacts", contacts::wire},
      {"learned", learned::wire},
      {"speech", speech::wire},
      {"pc", pc::wire},
      {"bridge", bridge::wire},
      {"phones", phones::wire},
      {"screen", screen::wire},
      {"router", router::wire},
      {"repair", repair::wire},
      {"live", live::wire},
      {"app_control", app_control::wire},
      {"calling", calling::wire},
      {"calls", ai_call::wire},
      {"messaging", messaging::wire},
      {"search", search::wire},
      {"phone_apps", phone_apps::wire},
      {"chat_apps", chat_apps::wire},
      {"devices", device_tools::wire},
      {"web", web::wire},
      {"whatsapp_pc", whatsapp_pc::wire},
      {"services", services::wire},
      {"smart_home", smarthome::wire},
      {"sites", site_builder::wire},
      {"agents", agents::wire},
      {"find", finding::wire},
      {"shop", cart::wire},
      {"watchers", watchers::wire},
  };
  return list;
}

wiring::Registry& wire_program() {
  static wiring::Registry registry;
  static std::once_flag once;
  std::call_once(once, [] {
    for (const Subsystem& s : SUBSYSTEMS())
      if (s.wire) s.wire(registry);
    // The server sits above core: the skills reach it through its face.
    server::wire(registry);
  });
  return registry;
}

}  // namespace vantorix_main
