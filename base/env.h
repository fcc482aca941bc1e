#pragma once
// The process environment.
#include <string>

namespace env {

// The variable's value, "" when it is not set.
std::string get(const char* name);
inline std::string get(const std::string& name) { return get(name.c_str()); }

}  // namespace env
