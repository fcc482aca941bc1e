#pragma once
// The declared JSON bodies of the server's routes, all in one place.
#include "server/http.h"

namespace server::models {

inline const Model Pick{"Pick", {{"kind", Kind::text, "phone"}, {"id", Kind::text, ""}, {"ids", Kind::list, json::array()}}};
inline const Model TrainStart{"TrainStart", {{"where", Kind::text, "web"}}};
inline const Model TrainSave{"TrainSave", {{"name", Kind::text}, {"url", Kind::text, ""}}};
inline const Model TrainRun{"TrainRun", {{"name", Kind::text}, {"values", Kind::object, json::object()}, {"dry", Kind::boolean, false}}};
inline const Model WifiPair{"WifiPair", {{"host", Kind::text}, {"code", Kind::text}}};
inline const Model WifiConnect{"WifiConnect", {{"host", Kind::text}}};
inline const Model WifiUsb{"WifiUsb", {{"serial", Kind::text, ""}}};
inline const Model Cmd{"Cmd", {{"text", Kind::text}, {"mode", Kind::text, "work"}}};
// The call's turn and end act on what the page sends: a request without a body runs nothing.
inline const Model CallTurn{"CallTurn", {{"text", Kind::text, ""}, {"reason", Kind::text, ""}}, true};
inline const Model HomeDev{"HomeDev", {{"name", Kind::text, ""}, {"type", Kind::text, ""}, {"addr", Kind::text, ""},
                                       {"addr2", Kind::text, ""}, {"action", Kind::text, ""}}};
inline const Model PersonaPick{"PersonaPick", {{"mode", Kind::text, ""}}};
inline const Model VoicePick{"VoicePick", {{"key", Kind::text}}};
inline const Model ElevenKey{"ElevenKey", {{"key", Kind::text}, {"voice_id", Kind::text, ""}}};

}  // namespace server::models
