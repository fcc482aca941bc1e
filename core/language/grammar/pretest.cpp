// A cheap test that tells when a pattern cannot match, so the pattern need not run.
#include "core/language/grammar/grammar.h"

namespace agent {

bool _may_hold(std::string_view text, std::initializer_list<std::string_view> words) {
  return re::may_hold(text, words);
}

}  // namespace agent
