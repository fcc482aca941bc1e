#pragma once
// What the screen, media and device tools call of the PC screenshot vision.
//
// Each hook's stand-in says honestly that nothing could be seen or reached; the owner fills it
// from its registration entry:
//     agent::vision::inspect.set(my_inspect);   // nullptr puts the stand-in back
#include <string>

#include "core/agent/loop_neighbours.h"

namespace agent {

// ---- screenshot vision of the PC screen (the click itself is pc::SEE_AND_CLICK_FN)
namespace vision {
Text cannot_read();
Text cannot_read_q(const Text& question);
// One line about the whole PC screen, or "Could not read the screen.".
inline Hook<Text()> see_screen{cannot_read};
// The answer to a question about the window PC commands act on, or "Could not read the screen.".
inline Hook<Text(const Text&)> inspect{cannot_read_q};
}  // namespace vision

}  // namespace agent
