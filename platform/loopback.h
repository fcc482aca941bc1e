#pragma once
// TCP ports on the loopback address 127.0.0.1.
#include <chrono>

namespace platform {

// Whether a listener could bind 127.0.0.1:`port` now, asked with the options every listener of
// ours uses (SO_REUSEADDR, never SO_REUSEPORT): a port a live listener holds is taken, one with
// only closed connections left in TIME_WAIT is free. Throws std::system_error when no socket
// can be made at all.
bool loopback_port_free(int port);

// A port of 127.0.0.1 that the system picks and that is free now. Throws std::system_error.
int pick_loopback_port();

// Whether something accepts connections on 127.0.0.1:`port`, waiting at most `limit` for the
// answer.
bool loopback_port_answers(int port, std::chrono::milliseconds limit);

}  // namespace platform
