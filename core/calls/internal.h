#pragma once
// What the AI call's files share among themselves.
#include <exception>
#include <string>

#include "base/print.h"
#include "base/text.h"

namespace ai_call {

// One tagged line for a step of the call that failed; the call goes on.
inline void failed(const char* what, const std::exception& e) {
  print::tagged("ai call", std::string(what) + " failed: " + text::cut(print::redact(print::describe(e)), 120), 0);
}

}  // namespace ai_call
