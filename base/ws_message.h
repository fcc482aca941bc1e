#pragma once
// The messages and close records shared by the WebSocket server and client.
#include <string>

namespace ws {

struct Message {
  enum Type { text, binary } type = text;
  std::string data;
};

// How a session ended. `code` is the close code the peer sent (0 when it sent none); `error`
// is empty for a closing handshake and otherwise says what broke the connection.
struct Closed {
  int code = 0;
  std::string reason;
  std::string error;
};

}  // namespace ws
