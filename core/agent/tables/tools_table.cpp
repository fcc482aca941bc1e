// The tool table in the order the models see it: name, parameters, description and, where the
// tool has an honest answer of its own while nothing is connected, the stand-in's sentence.
#include "core/agent/tables/tools.h"

#include "base/text.h"

namespace agent {
namespace {


bool empty(const json& args, const char* key) { return text::strip(text_arg(args, key)).empty(); }

}  // namespace

std::vector<Tool> tool_rows() {
  std::vector<Tool> t;
  t.reserve(77);
  // 1
  t.push_back({"open_website",
               {{"site", ParamKind::Text, std::nullopt}},
               "Open a website / online service in THIS PC's browser. 'site' is a friendly\n"
               "    name like 'youtube', 'gmail', 'google', 'whatsapp', or a full URL. Use this for\n"
               "    YouTube, Gmail, Google, WhatsApp Web, etc. -- NOT open_pc_app."});
  // 2
  t.push_back({"open_pc_app",
               {{"name", ParamKind::Text, std::nullopt}},
               "Open an app or file on THIS Windows PC. Examples: 'notepad', 'chrome',\n"
               "    'calc', 'explorer'. Use for the computer, not the phones."});
  // 3
  t.push_back({"pc_search_web",
               {{"query", ParamKind::Text, std::nullopt}},
               "Open a Google search for a query in the PC's default browser."});
  // 4
  t.push_back({"write_document",
               {{"topic", ParamKind::Text, std::nullopt}, {"words", ParamKind::Int, json(450)}, {"language", ParamKind::Text, json("English")}},
               "Research a topic ONLINE and write an article / essay / notes about it, then open it in Notepad on\n"
               "    THIS PC. The text is saved in the 'VANTORIX Notes' folder. Use for requests to write on a\n"
               "    subject in Notepad, e.g. 'write an essay on AI in notepad', 'X ke bare mein notepad mein\n"
               "    likho'. 'words' is the length (default 450); 'language' is 'English', 'Hindi' or 'Hinglish'."});
  // 5
  t.push_back({"web_answer",
               {{"question", ParamKind::Text, std::nullopt}},
               "Look something up on the INTERNET and get the answer to SAY -- WITHOUT opening Chrome or any\n"
               "    browser. Use it whenever the user wants to KNOW something current or factual: prices and rates\n"
               "    (gold, silver, petrol, dollar, shares), today's news, weather, scores and results, or anything they\n"
               "    say to 'search karke batao' / 'online dekh ke batao'. Pass the user's question. Open Chrome with\n"
               "    google_search ONLY when they ask to open or show the page in the browser."});
  // 6
  t.push_back({"pc_scan",
               {{"query", ParamKind::Text, json("")}},
               "Scan THIS PC: how many apps are installed, processes running, drives. With\n"
               "    a query, list installed apps matching it. Use to see what's on the computer."});
  // 7
  t.push_back({"pc_list_apps",
               {{"filter", ParamKind::Text, json("")}},
               "List the NAMES of installed apps on this PC (optionally filtered). Use when\n"
               "    the user asks 'kaunse app hain' / 'name the apps'.",
               [](const json& a) -> std::string { return empty(a, "filter") ? std::string("No app found.") : "No app found for '" + text_arg(a, "filter") + "'."; }});
  // 8
  t.push_back({"pc_open_app",
               {{"app", ParamKind::Text, std::nullopt}},
               "Open ANY installed app on this PC by name (fuzzy): whatsapp, chrome, vs code,\n"
               "    notepad, spotify, a game -- anything in the Start Menu. Prefer this over\n"
               "    open_pc_app for real applications."});
  // 9
  t.push_back({"pc_type",
               {{"text", ParamKind::Text, std::nullopt}},
               "Type text into the field that is ALREADY focused. Only use this right after\n"
               "    you opened an app that puts the cursor in the right place; otherwise prefer\n"
               "    type_into so you don't type blindly."});
  // 10
  t.push_back({"type_into",
               {{"where", ParamKind::Text, std::nullopt}, {"text", ParamKind::Text, std::nullopt}},
               "Type text into a SPECIFIC field by first looking at the screen and clicking\n"
               "    it (never blind). 'where' describes the box, e.g. 'the search box at top', 'the\n"
               "    message box at the bottom', 'the address bar'. Use this for searching or typing\n"
               "    into any app so the text lands in the right place."});
  // 11
  t.push_back({"pc_press",
               {{"keys", ParamKind::Text, std::nullopt}},
               "Press a key or combo on the PC: 'enter', 'esc', 'ctrl+c', 'ctrl+v',\n"
               "    'alt+f4', 'win+d', 'ctrl+shift+esc'. Use to click buttons via keyboard, send,\n"
               "    close windows, etc."});
  // 12
  t.push_back({"pc_focus_window",
               {{"name", ParamKind::Text, std::nullopt}},
               "Bring an already-open PC window to the front so typing goes to it."});
  // 13
  t.push_back({"pc_find_file",
               {{"name", ParamKind::Text, std::nullopt}},
               "Find a file on the PC by name (searches Desktop, Documents, Downloads...)."});
  // 14
  t.push_back({"pc_delete_file",
               {{"name", ParamKind::Text, std::nullopt}},
               "Delete a file on the PC (moves it to the Recycle Bin, so it's recoverable).\n"
               "    Give the file name or a full path."});
  // 15
  t.push_back({"whatsapp_message",
               {{"to", ParamKind::Text, std::nullopt}, {"message", ParamKind::Text, json("")}},
               "Open a WhatsApp chat and (optionally) send a message. 'to' = a phone number\n"
               "    with country code or a saved contact name. An empty 'message' only opens the chat; a text is\n"
               "    also sent.\n"
               "\n"
               "    For a name that was never confirmed it does NOT guess the spelling: it searches on the first\n"
               "    three letters, shows the contacts that matched and asks the user to pick one -- speech\n"
               "    mangles names (a short name comes out with its last vowel drawn out), and typing the mangled\n"
               "    form found nothing."});
  // 16
  t.push_back({"whatsapp_clear_search",
               {},
               "Clear WhatsApp's search box (fast keyboard action, no vision guess). Use for\n"
               "    'search saaf karo' / 'clear the search' when WhatsApp's search has leftover text."});
  // 17
  t.push_back({"see_screen",
               {},
               "Look at the PC screen and describe what's on it right now. Use when the user\n"
               "    asks what's on screen, or before deciding where to click."});
  // 18
  t.push_back({"click_on_screen",
               {{"what", ParamKind::Text, std::nullopt}},
               "SEE the screen and CLICK the element described by 'what' (e.g. 'the Send\n"
               "    button', 'the first video', 'the search box', 'the X to close'). Use this for\n"
               "    'wahan click karo' / clicking buttons that have no keyboard shortcut.\n"
               "\n"
               "    Scrolls down and looks again if it is not on screen -- a link further down the\n"
               "    page used to come back as \"nahi dikha\"."});
  // 19
  t.push_back({"youtube_search",
               {{"query", ParamKind::Text, std::nullopt}},
               "Search YouTube (fast, same tab). Opens the results directly."});
  // 20
  t.push_back({"youtube_play",
               {{"query", ParamKind::Text, std::nullopt}},
               "Play the TOP video instantly, WITHOUT showing options. Use ONLY when the user\n"
               "    explicitly says 'seedha chala do' / 'turant' / 'koi bhi chala do'. For a normal\n"
               "    'gaana sunao/chalao' request use youtube_options instead."});
  // 21
  t.push_back({"youtube_options",
               {{"query", ParamKind::Text, std::nullopt}},
               "DEFAULT for ANY song/video request -- 'X ka gaana sunao/chalao/lagao', 'X ka\n"
               "    video dikhao/chalao', 'gaana bajao'. Searches YouTube and returns a NUMBERED\n"
               "    LIST so the user can choose which to play. ALWAYS use this (not youtube_play)\n"
               "    unless the user explicitly says 'seedha'/'turant'/'koi bhi'.",
               [](const json& a) -> std::string { return "Nothing found for '" + text_arg(a, "query") + "'."; }});
  // 22
  t.push_back({"youtube_pick",
               {{"choice", ParamKind::Text, std::nullopt}},
               "Play a video the user CHOSE from the last youtube_options list: a number\n"
               "    ('2'), a name ('tum hi ho'), or 'agla'/'next' to see more options.",
               [](const json&) -> std::string { return "Please search for a video first, then say the number."; }});
  // 23
  t.push_back({"next_song",
               {},
               "Play the NEXT song -- 'next song', 'agla gaana', 'ye hata doosra lagao'.\n"
               "\n"
               "    NOTE: this is different from 'agla' while a numbered LIST is on screen. There\n"
               "    'agla' means \"show me more options\"; here it means \"change the song that is\n"
               "    playing\". Both stay, because both are things people actually say.",
               [](const json&) -> std::string { return "Nothing is playing right now, sir. What would you like?"; }});
  // 24
  t.push_back({"close_youtube",
               {},
               "Close YouTube and take the ad-watcher off duty -- 'youtube band karo'."});
  // 25
  t.push_back({"screen_record",
               {{"what", ParamKind::Text, json("start")}},
               "Start/stop recording the WHOLE screen -- the PC (via OBS, with sound) or, in phone mode, the PHONE\n"
               "    screen (via the Vantorix Bridge app, video only) -- 'recording shuru karo', 'recording band karo',\n"
               "    'recording chal rahi hai kya'."});
  // 26
  t.push_back({"google_search",
               {{"query", ParamKind::Text, std::nullopt}},
               "Search Google -- reuses an open browser tab (no new tab pile-up)."});
  // 27
  t.push_back({"scroll_page",
               {{"direction", ParamKind::Text, json("down")}},
               "Scroll the current page/window up or down (neeche/upar). Use for 'scroll\n"
               "    karo', 'aur neeche dikhao'."});
  // 28
  t.push_back({"check_messages",
               {{"app", ParamKind::Text, std::nullopt}},
               "Open an app/site and READ the new/unread messages or notifications on screen\n"
               "    (WhatsApp, LinkedIn, Facebook, Instagram, Gmail). Reports what's there so the\n"
               "    user can decide -- it does NOT reply on its own (permission stays with user)."});
  // 29
  t.push_back({"check_contact_messages",
               {{"name", ParamKind::Text, std::nullopt}},
               "Open a specific WhatsApp CONTACT's chat and read their recent messages. Use\n"
               "    for 'X ka message check karo' where X is a person's name (not a platform).\n"
               "    Light + fast: open, search, open top chat, then one vision read."});
  // 30
  t.push_back({"send_reply",
               {{"text", ParamKind::Text, std::nullopt}},
               "Type a reply into the message box of the CURRENTLY-OPEN chat/message and send\n"
               "    it. Use ONLY after the user has told you exactly what to reply (their permission)."});
  // 31
  t.push_back({"ai_reply",
               {{"instruction", ParamKind::Text, json("")}},
               "Read the latest message in the OPEN chat, write a RESPECTFUL reply as the\n"
               "    user's AI assistant, and SEND it right away (no waiting). Use for 'AI se reply\n"
               "    do', 'iska jawab de do', 'chat karo usse', 'auto reply'."});
  // 32
  t.push_back({"close_dialog",
               {},
               "Close / cancel a popup or dialog box on screen (presses Esc). Use when the\n"
               "    user says 'cancel karo' / 'popup band karo'."});
  // 33
  t.push_back({"send_to_open_chat",
               {{"message", ParamKind::Text, std::nullopt}},
               "Send a message to the conversation ALREADY OPEN on screen -- WhatsApp,\n"
               "    LinkedIn, Facebook/Messenger, Instagram, Telegram, Slack, anywhere. Use this\n"
               "    when the user says 'send a message hi' / 'bolo hi' / 'reply karo theek hai'\n"
               "    WITHOUT naming anybody: they mean the chat in front of them."});
  // 34
  t.push_back({"open_chat_with",
               {{"name", ParamKind::Text, std::nullopt}},
               "Open a person's CHAT/conversation in whichever messaging app is in front --\n"
               "    WhatsApp, Facebook/Messenger, LinkedIn, Instagram, Telegram. Use for 'open Tanvi\n"
               "    Sharma message', 'Tanvi ki chat kholo', 'open X chat'."});
  // 35
  t.push_back({"contact_pick",
               {{"choice", ParamKind::Text, std::nullopt}},
               "The user picked one of the contact options we offered ('1', 'pehla', 'yes'\n"
               "    when there is a single option, or the name itself). Uses that contact, remembers the\n"
               "    spelling and sends the message that was waiting.",
               [](const json&) -> std::string { return "I have not offered a contact list yet."; }});
  // 36
  t.push_back({"close_all_tabs",
               {{"name", ParamKind::Text, json("")}},
               "Close ALL tabs of the browser. Use when the user says 'saare tab band kar\n"
               "    do' / 'close all tabs' -- close_tab only closes one."});
  // 37
  t.push_back({"whatsapp_call",
               {{"name", ParamKind::Text, std::nullopt}, {"video", ParamKind::Bool, json(false)}},
               "CALL a contact on WhatsApp from the PC (voice, or video if video=True).\n"
               "    Use for 'mummy ko call karo' or 'X ko video call lagao'. The right tool when no Android\n"
               "    phone is connected, since phone_call needs one."});
  // 38
  t.push_back({"search_web",
               {{"query", ParamKind::Text, std::nullopt}},
               "Search the web and OFFER the top results as a numbered list, so the user\n"
               "    picks which one to open. Use for 'X search karo' / 'X dhoondo' about a site or information.\n"
               "    It never opens a page on its own."});
  // 39
  t.push_back({"open_pc_app_choice",
               {{"name", ParamKind::Text, std::nullopt}},
               "Open an installed PC app. If several apps match the name, OFFER them as a\n"
               "    numbered list instead of picking one and hoping."});
  // 40
  t.push_back({"phone_choose",
               {},
               "Ask WHICH connected phone to control, as a numbered list. With many phones\n"
               "    on the bench a command like 'youtube kholo' is ambiguous until this is set.",
               [](const json&) -> std::string { return "No phone is connected."; }});
  // 41
  t.push_back({"phone_target",
               {},
               "Which phone is currently being controlled."});
  // 42
  t.push_back({"use_phone",
               {{"name", ParamKind::Text, std::nullopt}},
               "Choose WHICH phone to work on, by its name -- 'sirf PHONE-B par kaam kar', 'OnePlus wala phone',\n"
               "    'use the OPPO', 'is 2467 wale phone ke saath connect kar' -- or 'all'/'sab' for every phone. Use this\n"
               "    whenever the user names a phone to work on; NEVER just say okay without it. After this, calls, messages\n"
               "    and apps go to that phone only.",
               [](const json&) -> std::string { return "No phone is connected, sir."; }});
  // 43
  t.push_back({"save_contact_number",
               {{"name", ParamKind::Text, std::nullopt}, {"number", ParamKind::Text, std::nullopt}},
               "Save a phone number for a contact. After this, messages to them go\n"
               "    straight through, with no WhatsApp search and no screen reading.",
               [](const json&) -> std::string { return "The number did not go through, sir. Please say it again."; }});
  // 44
  t.push_back({"pc_list_windows",
               {},
               "List the windows/apps open on the PC right now. Use to check if something\n"
               "    is already open BEFORE opening a new tab/app.",
               [](const json&) -> std::string { return "Nothing appears to be open."; }});
  // 45
  t.push_back({"close_tab",
               {{"name", ParamKind::Text, json("")}},
               "Close a browser TAB (Ctrl+W). ONLY call this when the user explicitly says\n"
               "    'close the tab' / 'ye tab band karo'."});
  // 46
  t.push_back({"close_app",
               {{"name", ParamKind::Text, json("")}},
               "Close an app/window. ONLY call this when the user explicitly says 'close the\n"
               "    app' / 'band karo'. 'name' = the app the user named (always pass it when they said one),\n"
               "    else the current one."});
  // 47
  t.push_back({"phone_count",
               {},
               "How many Android phones are connected to Vantorix right now.",
               [](const json&) -> std::string { return "0 phone(s) connected."; }});
  // 48
  t.push_back({"phone_inventory",
               {},
               "Read model, Android version, battery and RAM of every connected phone.",
               [](const json&) -> std::string { return "No phone is connected."; }});
  // 49
  t.push_back({"phone_open_app",
               {{"app", ParamKind::Text, std::nullopt}, {"which", ParamKind::Text, json("")}},
               "Open an app on the phones. 'app' is a friendly name like 'youtube' or a\n"
               "    package name. which='all' opens on every phone, or pass a device serial."});
  // 50
  t.push_back({"phone_type_text",
               {{"text", ParamKind::Text, std::nullopt}, {"which", ParamKind::Text, json("")}},
               "Type text into the focused field on the phones (all, or one serial)."});
  // 51
  t.push_back({"phone_press_key",
               {{"key", ParamKind::Text, std::nullopt}, {"which", ParamKind::Text, json("")}},
               "Press a key on the phones: home, back, power, vol_up, vol_down, enter,\n"
               "    play_pause, app_switch. which='all' or a serial."});
  // 52
  t.push_back({"phone_call",
               {{"number", ParamKind::Text, std::nullopt}, {"which", ParamKind::Text, json("")}},
               "Make a phone CALL from the connected Android phone(s) -- to a NUMBER, or to\n"
               "    a saved contact name: the phone's own contact list is searched, and when several people\n"
               "    match the user is asked which one.",
               [](const json& a) -> std::string { return empty(a, "number") ? std::string("Who should I call, sir?") : std::string(NOT_READY); }});
  // 53
  t.push_back({"phone_ad_watch",
               {{"on", ParamKind::Text, json("on")}, {"which", ParamKind::Text, json("")}},
               "Turn the PHONE ad-watcher on or off -- 'phone pe ad hatate raho' /\n"
               "    'phone ka pehra hata do'. It skips ads by itself while a video app is open."});
  // 54
  t.push_back({"call_anyone",
               {{"who", ParamKind::Text, std::nullopt}, {"kind", ParamKind::Text, json("")}},
               "CALL someone by NAME or number -- 'mummy ko call karo', 'Tanvi ko video\n"
               "    call lagao', 'papa ko whatsapp pe call karo', '98xxxxxxxx par call karo'.\n"
               "\n"
               "    kind: '' (decide yourself), 'video', 'whatsapp', or 'sim' / 'normal'. Yahi default tool hai\n"
               "    -- whatsapp_call ya phone_call seedha tabhi use karo jab user ne khud call ka type bola ho."});
  // 55
  t.push_back({"phone_close_app",
               {{"app", ParamKind::Text, json("")}, {"which", ParamKind::Text, json("")}},
               "Close an app on the PHONE -- 'close the app', 'youtube band kar do'. With\n"
               "    no name it closes whatever is in front. Use ONLY when closing was asked for."});
  // 56
  t.push_back({"phone_list_apps",
               {{"filter", ParamKind::Text, json("")}},
               "What apps are actually installed on the PHONE. Use when the user asks\n"
               "    'phone pe kaunse app hain' -- this READS the phone, it does not guess."});
  // 57
  t.push_back({"phone_find_contact",
               {{"name", ParamKind::Text, std::nullopt}},
               "Look a person up in the PHONE's own contact list. Use when the user asks\n"
               "    'phone mein <naam> hai kya'. It READS the phone; the matches are offered as a numbered list,\n"
               "    and the user's number then calls or messages that person, whichever was asked."});
  // 58
  t.push_back({"phone_search",
               {{"query", ParamKind::Text, std::nullopt}, {"app", ParamKind::Text, json("")}},
               "Search INSIDE an app on the phone -- 'Amazon pe shoes search karo',\n"
               "    'search iphone' (then the app opened last is used). An empty 'app' means the app the user is\n"
               "    in; without one the user is asked where to search."});
  // 59
  t.push_back({"phone_close_all",
               {{"which", ParamKind::Text, json("")}},
               "Close EVERYTHING on the phone -- go home and stop the apps running behind.\n"
               "    Use for 'sab band kar do' / 'close all apps'."});
  // 60
  t.push_back({"vision_task",
               {{"goal", ParamKind::Text, std::nullopt}, {"target", ParamKind::Text, json("phone")}},
               "Do a MULTI-STEP job on the PHONE by looking at its screen and acting step by\n"
               "    step -- 'Settings kholo, WiFi par jao, hotspot on karo'. Phone only. Use ONLY\n"
               "    when the job needs several screens in a row; never for one simple action that\n"
               "    another tool does directly. NEVER use it to send a message or make a call --\n"
               "    whatsapp_message / phone_call do that. The goal must be the user's OWN words:\n"
               "    never add a person, an app or a message the user did not say.",
               [](const json& a) -> std::string { return text::lower(text::strip(text_arg(a, "target"))) != "phone" ? std::string("Vision tasks work on the phone only for now, sir.") : std::string(NOT_READY); }});
  // 61
  t.push_back({"pc_task",
               {{"goal", ParamKind::Text, std::nullopt}},
               "Do ANY job on THIS PC that no other tool covers, by LOOKING at the screen and clicking /\n"
               "    typing step by step like a person -- in any app, setting or website: 'Excel kholo aur A1\n"
               "    mein 500 likho', 'settings mein dark mode on karo', 'flipkart pe sabse sasta mouse dhoondo',\n"
               "    'calculator mein 25 into 4 karo'. Pass the user's goal in their OWN words -- never add a\n"
               "    person, app or message they did not say. Never use it to message or call someone\n"
               "    (whatsapp_message / call tools do that) and never to pay."});
  // 62
  t.push_back({"phone_end_call",
               {{"which", ParamKind::Text, json("")}},
               "END the phone call that is going on right now -- 'close the call', 'call\n"
               "    kaat do', 'hang up'. Phone only."});
  // 63
  t.push_back({"phone_scroll",
               {{"direction", ParamKind::Text, json("down")}, {"which", ParamKind::Text, json("")}},
               "Scroll the PHONE screen -- 'scroll karo', 'scroll the screen', 'neeche\n"
               "    karo', 'upar jao'. direction = 'down' (default) or 'up'."});
  // 64
  t.push_back({"stop_music",
               {},
               "STOP the song / music that is playing -- 'gaana band karo', 'music stop karo',\n"
               "    'song rok do'. (Not for 'next song' -- that is next_song.)"});
  // 65
  t.push_back({"ai_call",
               {{"who", ParamKind::Text, std::nullopt}, {"goal", ParamKind::Text, json("")}},
               "Call someone from the PHONE and let the AI TALK on the call for the user (about 2\n"
               "    minutes), recording it. E.g. 'Tarun ko call karke pooch kal dukaan kab khulegi', 'mummy ko\n"
               "    call karke bata do ki main late aaunga', 'call Tanvi and ask if the parcel came'. 'who' is a\n"
               "    contact name or number, 'goal' what to ask or tell, in the user's words. The AI says it is\n"
               "    an AI assistant and that the call is recorded. Use call_anyone when the user wants to talk\n"
               "    himself.",
               [](const json& a) -> std::string { return empty(a, "who") ? "Who should I call, sir?"
                                    : "Connect your phone first, sir -- the AI call goes out from your phone, "
                                      "on speaker, next to the PC."; }});
  // 66
  t.push_back({"build_website",
               {{"request", ParamKind::Text, std::nullopt}, {"name", ParamKind::Text, json("")}},
               "Make a WEBSITE or a web APP from the user's description and open it -- 'meri phone shop\n"
               "    ki website bana', 'ek todo app bana', 'portfolio website banao', 'calculator app bana'. The\n"
               "    result is a PWA, so it can be installed on the PC or phone from the browser like an app.\n"
               "    'request' is what to build in the user's words; 'name' an optional short name."});
  // 67
  t.push_back({"update_website",
               {{"change", ParamKind::Text, std::nullopt}},
               "CHANGE the website / app that was made last -- 'website mein phone number jod do', 'colour\n"
               "    blue kar do', 'ek contact form daal do', 'app mein dark mode daal'."});
  // 68
  t.push_back({"smart_home",
               {{"command", ParamKind::Text, std::nullopt}},
               "Control smart-home devices -- bulbs, lights, fan, plug, TV, AC, DOOR / gate lock: 'bulb on\n"
               "    karo', 'hall ki light 50 percent', 'light laal kar do', 'pankha band karo', 'darwaza kholo'.\n"
               "    Pass the user's words. Opening a door is always confirmed first.",
               [](const json& a) -> std::string { return empty(a, "command") ? std::string("Which device, sir -- the light, the fan or the door?") : std::string(NOT_READY); }});
  // 69
  t.push_back({"page_answer",
               {{"question", ParamKind::Text, std::nullopt}},
               "READ what is on the screen (the PC window / web page, or the PHONE screen in phone mode) and ANSWER a\n"
               "    question about it -- 'is page par kaun kaun se iPhone hain', 'Amazon scan karke bata kaunse phone\n"
               "    available hain', 'screen pe kya likha hai'. Read-only: it never clicks or types."});
  // 70
  t.push_back({"contact_exists",
               {{"name", ParamKind::Text, std::nullopt}, {"app", ParamKind::Text, json("")}},
               "ANSWER whether a contact / friend with this name exists (WhatsApp, the phone, saved contacts) --\n"
               "    'Tarun naam ka koi friend hai?', 'is there a contact named Tanvi?'. It only LOOKS and lists the names;\n"
               "    it never opens a chat or sends anything. app = 'whatsapp' when they said WhatsApp.",
               [](const json& a) -> std::string { return "No, sir -- I could not find anyone named " + text_arg(a, "name") + "."; }});
  // 71
  t.push_back({"find_in_app",
               {{"what", ParamKind::Text, std::nullopt}, {"app", ParamKind::Text, json("")}, {"question", ParamKind::Text, json("")}},
               "LOOK FOR something inside an app or website and ANSWER (yes / no + what was found) -- on the PC or the\n"
               "    phone, whichever is in focus. E.g. 'WhatsApp pe check kar Tarun naam ka koi hai kya', 'kisi\n"
               "    ne meeting ke baare mein message bheja kya', 'Amazon pe dekh iPhone 17 available hai kya',\n"
               "    'YouTube pe dekh Kavya Rao ka naya gaana aaya kya', 'gallery mein Goa ki photo hai kya'.\n"
               "    what = the short thing to type in the search, app = where (whatsapp, contacts, amazon, youtube,\n"
               "    gallery...), question = the user's words. It only searches and reads -- it never opens a chat, plays, buys or sends anything."});
  // 72
  t.push_back({"contact_number",
               {{"name", ParamKind::Text, std::nullopt}},
               "TELL the phone NUMBER(s) of a contact -- 'Tanvi ka number bata', 'what is Tarun's number'. Read-only:\n"
               "    it never calls or messages anyone.",
               [](const json& a) -> std::string { return "I could not find a number for " + text_arg(a, "name") + ", sir."; }});
  // 73
  t.push_back({"set_device_mode",
               {{"mode", ParamKind::Text, std::nullopt}},
               "Switch WHERE commands run: mode='phone' (phone mode on) or mode='pc' (PC mode / phone mode off).\n"
               "    Use this for 'phone mode on', 'pc mode on', 'phone mode off'."});
  // 74
  t.push_back({"shop_add_to_cart",
               {{"product", ParamKind::Text, std::nullopt}},
               "ADD a product to the Amazon / Flipkart CART in Chrome on the PC -- 'iPhone 16e cart mein daal', 'Freecultr\n"
               "    trunks add to cart'. Opens that product from the results in the SAME tab, presses 'Add to Cart' and checks that\n"
               "    the cart really changed. It never buys or pays."});
  // 75
  t.push_back({"site_search",
               {{"query", ParamKind::Text, std::nullopt}, {"site", ParamKind::Text, std::nullopt}},
               "SEARCH a site or app instantly -- 'Amazon pe iPhone search kar', 'Flipkart pe shoes dhundh', 'YouTube pe\n"
               "    Kavya Rao search karo'. On the PC it opens that site's search page in Chrome (about 1 second); in phone mode it\n"
               "    searches inside the phone app. Use this for any search on a named site -- never pc_task.",
               [](const json& a) -> std::string { return empty(a, "query") ? std::string("What should I search for, sir?") : std::string(NOT_READY); }});
  // 76
  t.push_back({"phone_play_on",
               {{"query", ParamKind::Text, std::nullopt}, {"app", ParamKind::Text, json("spotify")}},
               "PLAY a song on a MUSIC APP on the phone -- 'Spotify pe tarun ka latest\n"
               "    gaana laga', 'play kesariya on spotify'.\n"
               "    app = spotify / jiosaavn / wynk /\n"
               "    youtube music. For plain 'play X' (no app named) use the YouTube tools.",
               [](const json& a) -> std::string { return empty(a, "query") ? std::string("What should I play, sir?") : std::string(NOT_READY); }});
  // 77
  t.push_back({"set_reply_language",
               {{"language", ParamKind::Text, std::nullopt}},
               "SWITCH the language of your replies when the user asks -- 'Hindi mein baat kar', 'tu Hindi\n"
               "    mein hi bol', 'Hinglish mein baat kar', 'speak English'. language: 'hindi', 'hinglish' or\n"
               "    'english'.",
               [](const json&) -> std::string { return "I could not save that, sir."; }});
  return t;
}

}  // namespace agent
