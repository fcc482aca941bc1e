#pragma once
// What the self-test loads: the program's own components and the outside libraries of this
// build, then the assistant's components.
#include <functional>
#include <string>
#include <vector>

namespace vantorix_main {

struct Component {
  std::string name;
  std::function<void()> load;  // throws when the component cannot be loaded
};

// The program's components and the libraries, in the order they are tried.
const std::vector<Component>& SELFTEST_MODULES();
// The assistant's components (listed as "core.<name>"), sorted by name.
const std::vector<Component>& CORE_COMPONENTS();

}  // namespace vantorix_main
