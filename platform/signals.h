#pragma once
// Requests from outside to stop (SIGINT, SIGTERM, a closed terminal), and the signal a server
// must not die of.
#include <functional>

namespace platform {

// From now on, calls `fn` on a thread of its own for every stop request (SIGINT, SIGTERM, and
// SIGHUP unless it is ignored); the signal handler itself only wakes that thread. Only the first
// call installs anything.
void watch_stop_requests(std::function<void()> fn);

// A write to a closed socket or pipe fails with an error instead of ending the process.
// Programs started later get the default back.
void ignore_broken_pipe();

// For a program whose main thread only waits for the stop: call before any other thread starts
// (they inherit the blocked mask, so the request is left to wait_stop_request).
void block_stop_requests();
// Returns when a stop request arrives (after block_stop_requests).
void wait_stop_request();

// Sleeps until the process ends; whatever watches the stop requests ends it.
[[noreturn]] void sleep_until_ended();

}  // namespace platform
