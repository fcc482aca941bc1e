#pragma once
// The developer launcher: the local UI server alone, as a process of its own on port 8000, and
// the page in a Chrome application window. The packaged program only ever uses the pre-grant
// (seed_mic_permission_for) and loads the values below.
#include <filesystem>
#include <string>

namespace launch_app {

namespace fs = std::filesystem;

inline constexpr int PORT = 8000;
inline constexpr const char* SERVER_PROGRAM = "vantorix-dev-server";

// Sets the values once; starts nothing, writes nothing.
void load();
const fs::path& HERE();       // the launcher's folder; the server program lies beside it
const std::string& URL();     // "http://localhost:8000"
const std::string& CHROME();  // the Chrome executable
const fs::path& PROFILE();    // ".appdata" in the data folder

// The file that hands the session token to the server program: the user's runtime folder.
fs::path token_file();
// The token in token_file(), or "" when there is none.
std::string read_token();
// A new token, stored (0600) in token_file().
std::string new_token();

bool server_up();      // 127.0.0.1:8000 takes a connection within 1 s
void start_server();   // the server program, detached, not waited for
void seed_mic_permission();
// Grants the microphone to the origin of `url` in the Chromium-family profile `profile`
// ("Default/Preferences", written through a ".tmp" file). Problems are printed, not thrown.
void seed_mic_permission_for(const fs::path& profile, const std::string& url);
// "scheme://host:port" of an address; throws std::invalid_argument for one without "://".
std::string _origin(const std::string& url);
// Microseconds since 1601-01-01 UTC, as decimal text.
std::string _chrome_time_now();

// The launcher's program entry.
int main_();

}  // namespace launch_app
