#pragma once
// Screen recording on the PC through the recording application's WebSocket server (protocol
// version 5 on 127.0.0.1, port `obs_port`, password `obs_password`).
//
// Nothing is kept between calls: each request opens its own connection, identifies, asks once
// and closes. The public calls never throw; they answer a sentence to speak, or yes/no.
#include <string>

#include "base/json.h"
#include "base/ws_client.h"

namespace recorder {

inline constexpr int OP_HELLO = 0;
inline constexpr int OP_IDENTIFY = 1;
inline constexpr int OP_IDENTIFIED = 2;
inline constexpr int OP_REQUEST = 6;
inline constexpr int OP_RESPONSE = 7;

// The recorder's own failures (login refused, request refused, no answer, no password).
struct ObsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string start();
std::string stop();
std::string status();
bool is_recording();
bool available();
// "" when the application answers; else a setup hint or the reason it cannot be reached.
std::string why_not();

// One request on a connection of its own: the response data, or a throw.
json _ask(const std::string& req, const json& data = nullptr, double timeout = 8);
// An open connection on which the application has accepted our Identify.
ws::Client _connect(double timeout);
int _port();
std::string _password();
// The protocol's login text from the password and the Hello's salt and challenge.
std::string _auth(const std::string& password, const std::string& salt, const std::string& challenge);

}  // namespace recorder
