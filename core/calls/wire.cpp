/*
 * Gives the registry named warm-up callbacks that call the pattern functions and drop the results,
 * since a function-local static is built on first use.
 */
#include "core/calls/wire.h"

#include "core/calls/ai_call.h"

namespace ai_call {

void wire(wiring::Registry& r) {
  r.warm("ai_call.TIMER_RE", [] { (void)TIMER_RE(); });
  r.warm("ai_call.SPEAKER_RE", [] { (void)SPEAKER_RE(); });
  r.warm("ai_call.END_MARK_RE", [] { (void)END_MARK_RE(); });
  r.warm("ai_call.patterns", [] {
    (void)_clean("*x*");
    (void)_asks_code_or_payment("OTP?");
    (void)_safe_name("x");
    (void)_clean_ext("webm");
  });
}

}  // namespace ai_call
