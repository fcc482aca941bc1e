#pragma once
// The program's JSON value. Objects keep their members in the order they were written: the
// stored files, the replies and the tool lists are compared and shown in that order.
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;
