#include "core/calls/wire.h"

#include "core/calls/ai_call.h"

namespace ai_call {

void wire(wiring::Registry& r) {
  r.warm("ai_call.patterns", [] {
    (void)TIMER_RE().fullmatch("0:07");
    (void)SPEAKER_RE().fullmatch("Speaker");
    (void)END_MARK_RE().search("[END]");
    (void)_clean("*x*");
    (void)_asks_code_or_payment("OTP?");
    (void)_safe_name("x");
  });
}

}  // namespace ai_call
