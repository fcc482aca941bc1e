#pragma once
// Turn-by-turn tables over RouterEnv: each row is one utterance in a fresh environment, with
// the state before it, the calls it made and the reply.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/router/testing/fakes.h"

namespace router::testing {

struct Row {
  std::string say;
  std::function<void(RouterEnv&)> before;  // the state before the turn (may be empty)
  Calls acts;                              // what was called, queries and parsers left out
  Reply reply;
};

inline void run(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    RouterEnv env;
    if (r.before) r.before(env);
    Reply got = env.say(r.say);
    EXPECT_EQ(env.acts, r.acts) << "said: " << r.say;
    EXPECT_EQ(got, r.reply) << "said: " << r.say;
  }
}

// The phone holds the focus, with one phone.
inline void phone_focus(RouterEnv& env) {
  env.devices->phones({{"S1", "Bench 1"}});
  env.devices->select("phone", "S1");
}

inline json rows(std::initializer_list<const char*> l) {
  json a = json::array();
  for (const char* s : l) a.push_back(s);
  return a;
}

}  // namespace router::testing
