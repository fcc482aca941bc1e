#include "core/language/tables/vocab.h"

#include "base/http.h"
#include "base/regex.h"
#include "base/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <vector>

namespace agent {
namespace {

// Spoken names written in the main table, in order.
constexpr TableEntry MAIN_APP_ROWS[] = {
    {"youtube", "com.google.android.youtube"},
    {"whatsapp", "com.whatsapp"},
    {"chrome", "com.android.chrome"},
    {"settings", "com.android.settings"},
    {"camera", "com.android.camera"},
    {"gmail", "com.google.android.gm"},
    {"playstore", "com.android.vending"},
    {"play store", "com.android.vending"},
    {"instagram", "com.instagram.android"},
    {"phone", "com.android.dialer"},
    {"messages", "com.google.android.apps.messaging"},
    {"pubg", "com.pubg.imobile"},
    {"bgmi", "com.pubg.imobile"},
    {"battleground", "com.pubg.imobile"},
    {"battlegrounds", "com.pubg.imobile"},
    {"battlegrounds india", "com.pubg.imobile"},
    {"battleground india", "com.pubg.imobile"},
    {"free fire", "com.dts.freefireth"},
    {"freefire", "com.dts.freefireth"},
    {"call of duty", "com.activision.callofduty.shooter"},
    {"facebook", "com.facebook.katana"},
    {"fb", "com.facebook.katana"},
    {"messenger", "com.facebook.orca"},
    {"telegram", "org.telegram.messenger"},
    {"snapchat", "com.snapchat.android"},
    {"twitter", "com.twitter.android"},
    {"linkedin", "com.linkedin.android"},
    {"reddit", "com.reddit.frontpage"},
    {"discord", "com.discord"},
    {"pinterest", "com.pinterest"},
    {"truecaller", "com.truecaller"},
    {"spotify", "com.spotify.music"},
    {"wynk", "com.bsbportal.music"},
    {"jiosaavn", "com.jio.media.jiobeats"},
    {"netflix", "com.netflix.mediaclient"},
    {"hotstar", "in.startv.hotstar"},
    {"jiocinema", "com.jio.media.ondemand"},
    {"jiohotstar", "in.startv.hotstar"},
    {"prime video", "com.amazon.avod.thirdpartyclient"},
    {"mx player", "com.mxtech.videoplayer.ad"},
    {"paytm", "net.one97.paytm"},
    {"phonepe", "com.phonepe.app"},
    {"google pay", "com.google.android.apps.nbu.paisa.user"},
    {"gpay", "com.google.android.apps.nbu.paisa.user"},
    {"bhim", "in.org.npci.upiapp"},
    {"flipkart", "com.flipkart.android"},
    {"amazon", "in.amazon.mShop.android.shopping"},
    {"myntra", "com.myntra.android"},
    {"meesho", "com.meesho.supply"},
    {"zomato", "com.application.zomato"},
    {"swiggy", "in.swiggy.android"},
    {"uber", "com.ubercab"},
    {"ola", "com.olacabs.customer"},
    {"rapido", "com.rapido.passenger"},
    {"maps", "com.google.android.apps.maps"},
    {"google maps", "com.google.android.apps.maps"},
    {"photos", "com.google.android.apps.photos"},
    {"drive", "com.google.android.apps.docs"},
    {"translate", "com.google.translate"},
    {"calculator", "com.google.android.calculator"},
    {"clock", "com.google.android.deskclock"},
    {"calendar", "com.google.android.calendar"},
    {"contacts", "com.google.android.contacts"},
    {"firefox", "org.mozilla.firefox"},
    {"opera", "com.opera.browser"},
    {"brave", "com.brave.browser"},
    {"edge", "com.microsoft.emmx"},
    {"zoom", "us.zoom.videomeetings"},
    {"teams", "com.microsoft.teams"},
};

// The extra spoken names, in order.
constexpr TableEntry MORE_APP_ROWS[] = {
    {"zee5", "com.graymatrix.did"},
    {"zee 5", "com.graymatrix.did"},
    {"zee five", "com.graymatrix.did"},
    {"sonyliv", "com.sonyliv"},
    {"sony liv", "com.sonyliv"},
    {"jiotv", "com.jio.jioplay.tv"},
    {"jio tv", "com.jio.jioplay.tv"},
    {"myjio", "com.jio.myjio"},
    {"my jio", "com.jio.myjio"},
    {"airtel thanks", "com.myairtelapp"},
    {"airtel", "com.myairtelapp"},
    {"airtel xstream", "tv.accedo.airtel.wynk"},
    {"xstream", "tv.accedo.airtel.wynk"},
    {"wynk music", "com.bsbportal.music"},
    {"saavn", "com.jio.media.jiobeats"},
    {"pocket fm", "com.radio.pocketfm"},
    {"pocketfm", "com.radio.pocketfm"},
    {"audible", "com.audible.application"},
    {"kindle", "com.amazon.kindle"},
    {"amazon prime", "com.amazon.avod.thirdpartyclient"},
    {"amazon music", "com.amazon.mp3"},
    {"vlc", "org.videolan.vlc"},
    {"youtube music", "com.google.android.apps.youtube.music"},
    {"yt music", "com.google.android.apps.youtube.music"},
    {"whatsapp business", "com.whatsapp.w4b"},
    {"facebook lite", "com.facebook.lite"},
    {"fb lite", "com.facebook.lite"},
    {"signal", "org.thoughtcrime.securesms"},
    {"slack", "com.Slack"},
    {"google meet", "com.google.android.apps.tachyon"},
    {"quora", "com.quora.android"},
    {"sharechat", "in.mohalla.sharechat"},
    {"share chat", "in.mohalla.sharechat"},
    {"moj", "in.mohalla.video"},
    {"google", "com.google.android.googlequicksearchbox"},
    {"gemini", "com.google.android.apps.bard"},
    {"chatgpt", "com.openai.chatgpt"},
    {"chat gpt", "com.openai.chatgpt"},
    {"claude", "com.anthropic.claude"},
    {"google docs", "com.google.android.apps.docs.editors.docs"},
    {"google sheets", "com.google.android.apps.docs.editors.sheets"},
    {"google drive", "com.google.android.apps.docs"},
    {"google photos", "com.google.android.apps.photos"},
    {"google calendar", "com.google.android.calendar"},
    {"google keep", "com.google.android.keep"},
    {"find my device", "com.google.android.apps.adm"},
    {"google authenticator", "com.google.android.apps.authenticator2"},
    {"authenticator", "com.google.android.apps.authenticator2"},
    {"google lens", "com.google.ar.lens"},
    {"google translate", "com.google.android.apps.translate"},
    {"google wallet", "com.google.android.apps.walletnfcrel"},
    {"files by google", "com.google.android.apps.nbu.files"},
    {"dialer", "com.google.android.dialer"},
    {"free fire max", "com.dts.freefiremax"},
    {"clash of clans", "com.supercell.clashofclans"},
    {"ludo king", "com.ludo.king"},
    {"ludo", "com.ludo.king"},
    {"8 ball pool", "com.miniclip.eightballpool"},
    {"subway surfers", "com.kiloo.subwaysurf"},
    {"temple run", "com.imangi.templerun2"},
    {"dream11", "com.dream11.fantasy.cricket.football.kabaddi"},
    {"dream 11", "com.dream11.fantasy.cricket.football.kabaddi"},
    {"mpl", "com.mpl.androidapp"},
    {"winzo", "com.winzo.gold"},
    {"capcut", "com.lemon.lvoverseas"},
    {"cap cut", "com.lemon.lvoverseas"},
    {"inshot", "com.camerasideas.instashot"},
    {"kinemaster", "com.nexstreaming.app.kinemasterfree"},
    {"kine master", "com.nexstreaming.app.kinemasterfree"},
    {"picsart", "com.picsart.studio"},
    {"snapseed", "com.niksoftware.snapseed"},
    {"lightroom", "com.adobe.lrmobile"},
    {"canva", "com.canva.editor"},
    {"screen recorder", "recorder.screenrecorder.videoeditor"},
    {"digilocker", "com.digilocker.android"},
    {"digi locker", "com.digilocker.android"},
    {"umang", "in.gov.umang.negd.g2c"},
    {"mparivahan", "com.nic.mparivahan"},
    {"irctc", "cris.org.in.prs.ima"},
    {"makemytrip", "com.makemytrip"},
    {"make my trip", "com.makemytrip"},
    {"goibibo", "com.goibibo"},
    {"ixigo", "com.ixigo.train.ixitrain"},
    {"redbus", "in.redbus.android"},
    {"red bus", "in.redbus.android"},
    {"bookmyshow", "com.bt.bms"},
    {"book my show", "com.bt.bms"},
    {"blablacar", "com.comuto"},
    {"blinkit", "com.grofers.customerapp"},
    {"zepto", "com.zeptoconsumerapp"},
    {"bigbasket", "com.bigbasket.mobileapp"},
    {"big basket", "com.bigbasket.mobileapp"},
    {"jiomart", "com.jpl.jiomart"},
    {"jio mart", "com.jpl.jiomart"},
    {"ajio", "com.ril.ajio"},
    {"snapdeal", "com.snapdeal.main"},
    {"lenskart", "com.lenskart.app"},
    {"tata neu", "com.tatadigital.tcp"},
    {"nykaa", "com.nykaa"},
    {"cred", "com.dreamplug.androidapp"},
    {"razorpay", "com.razorpay.payments.app"},
    {"groww", "com.nextbillion.groww"},
    {"zerodha", "com.zerodha.kite3"},
    {"upstox", "in.upstox.pro"},
    {"angel one", "com.msf.angelmobile"},
    {"yono", "com.sbi.lotusintouch"},
    {"sbi", "com.sbi.lotusintouch"},
    {"hdfc", "com.snapwork.hdfc"},
    {"imobile", "com.csam.icici.bank.imobile"},
    {"icici", "com.csam.icici.bank.imobile"},
    {"axis", "com.axis.mobile"},
    {"kotak", "com.msf.kbank.mobile"},
    {"idfc", "com.idfcfirstbank.optimus"},
    {"canara", "com.canarabank.mobility"},
    {"pnb", "com.pnb.one"},
    {"union bank", "com.infrasoft.uboi"},
    {"bank of baroda", "com.bankofbaroda.mconnect"},
    {"powerpoint", "com.microsoft.office.powerpoint"},
    {"adobe reader", "com.adobe.reader"},
    {"wps", "cn.wps.moffice_eng"},
    {"wps office", "cn.wps.moffice_eng"},
    {"auto clicker", "com.opautoclicker.autoclicker"},
    {"autoclicker", "com.opautoclicker.autoclicker"},
    {"droidcam", "com.dev47apps.obsdroidcam"},
    {"unified remote", "com.Relmtech.Remote"},
    {"music player", "mymusic.offlinemusicplayer.mp3player.playmusic"},
};

// Labels: the named apps in table order, then packages no spoken name reaches.
constexpr TableEntry LABELS[] = {
    {"com.google.android.youtube", "YouTube"},
    {"com.whatsapp", "WhatsApp"},
    {"com.android.chrome", "Chrome"},
    {"com.android.settings", "Settings"},
    {"com.android.camera", "Camera"},
    {"com.google.android.gm", "Gmail"},
    {"com.android.vending", "Play Store"},
    {"com.instagram.android", "Instagram"},
    {"com.google.android.apps.messaging", "Messages"},
    {"com.pubg.imobile", "BGMI"},
    {"com.dts.freefireth", "Free Fire"},
    {"com.activision.callofduty.shooter", "Call of Duty"},
    {"com.facebook.katana", "Facebook"},
    {"com.facebook.orca", "Messenger"},
    {"org.telegram.messenger", "Telegram"},
    {"com.snapchat.android", "Snapchat"},
    {"com.twitter.android", "X"},
    {"com.linkedin.android", "LinkedIn"},
    {"com.reddit.frontpage", "Reddit"},
    {"com.discord", "Discord"},
    {"com.pinterest", "Pinterest"},
    {"com.truecaller", "Truecaller"},
    {"com.spotify.music", "Spotify"},
    {"com.bsbportal.music", "Wynk Music"},
    {"com.jio.media.jiobeats", "JioSaavn"},
    {"com.netflix.mediaclient", "Netflix"},
    {"in.startv.hotstar", "Hotstar"},
    {"com.jio.media.ondemand", "JioCinema"},
    {"com.amazon.avod.thirdpartyclient", "Prime Video"},
    {"com.mxtech.videoplayer.ad", "MX Player"},
    {"net.one97.paytm", "Paytm"},
    {"com.phonepe.app", "PhonePe"},
    {"com.google.android.apps.nbu.paisa.user", "Google Pay"},
    {"in.org.npci.upiapp", "BHIM"},
    {"com.flipkart.android", "Flipkart"},
    {"in.amazon.mShop.android.shopping", "Amazon"},
    {"com.myntra.android", "Myntra"},
    {"com.meesho.supply", "Meesho"},
    {"com.application.zomato", "Zomato"},
    {"in.swiggy.android", "Swiggy"},
    {"com.ubercab", "Uber"},
    {"com.olacabs.customer", "Ola"},
    {"com.rapido.passenger", "Rapido"},
    {"com.google.android.apps.maps", "Google Maps"},
    {"com.google.android.apps.photos", "Google Photos"},
    {"com.google.android.apps.docs", "Google Drive"},
    {"com.google.android.calculator", "Calculator"},
    {"com.google.android.deskclock", "Clock"},
    {"com.google.android.calendar", "Google Calendar"},
    {"com.google.android.contacts", "Contacts"},
    {"org.mozilla.firefox", "Firefox"},
    {"com.opera.browser", "Opera"},
    {"com.brave.browser", "Brave"},
    {"com.microsoft.emmx", "Edge"},
    {"us.zoom.videomeetings", "Zoom"},
    {"com.microsoft.teams", "Teams"},
    {"com.graymatrix.did", "ZEE5"},
    {"com.sonyliv", "SonyLIV"},
    {"com.jio.jioplay.tv", "JioTV"},
    {"com.jio.myjio", "MyJio"},
    {"com.myairtelapp", "Airtel Thanks"},
    {"tv.accedo.airtel.wynk", "Airtel Xstream"},
    {"com.radio.pocketfm", "Pocket FM"},
    {"com.audible.application", "Audible"},
    {"com.amazon.kindle", "Kindle"},
    {"com.amazon.mp3", "Amazon Music"},
    {"org.videolan.vlc", "VLC"},
    {"com.google.android.apps.youtube.music", "YouTube Music"},
    {"com.whatsapp.w4b", "WhatsApp Business"},
    {"com.facebook.lite", "Facebook Lite"},
    {"org.thoughtcrime.securesms", "Signal"},
    {"com.Slack", "Slack"},
    {"com.google.android.apps.tachyon", "Google Meet"},
    {"com.quora.android", "Quora"},
    {"in.mohalla.sharechat", "ShareChat"},
    {"in.mohalla.video", "Moj"},
    {"com.google.android.googlequicksearchbox", "Google"},
    {"com.google.android.apps.bard", "Gemini"},
    {"com.openai.chatgpt", "ChatGPT"},
    {"com.anthropic.claude", "Claude"},
    {"com.google.android.apps.docs.editors.docs", "Google Docs"},
    {"com.google.android.apps.docs.editors.sheets", "Google Sheets"},
    {"com.google.android.keep", "Google Keep"},
    {"com.google.android.apps.adm", "Find My Device"},
    {"com.google.android.apps.authenticator2", "Google Authenticator"},
    {"com.google.ar.lens", "Google Lens"},
    {"com.google.android.apps.translate", "Google Translate"},
    {"com.google.android.apps.walletnfcrel", "Google Wallet"},
    {"com.google.android.apps.nbu.files", "Files by Google"},
    {"com.google.android.dialer", "Phone"},
    {"com.dts.freefiremax", "Free Fire MAX"},
    {"com.supercell.clashofclans", "Clash of Clans"},
    {"com.ludo.king", "Ludo King"},
    {"com.miniclip.eightballpool", "8 Ball Pool"},
    {"com.kiloo.subwaysurf", "Subway Surfers"},
    {"com.imangi.templerun2", "Temple Run 2"},
    {"com.dream11.fantasy.cricket.football.kabaddi", "Dream11"},
    {"com.mpl.androidapp", "MPL"},
    {"com.winzo.gold", "WinZO"},
    {"com.lemon.lvoverseas", "CapCut"},
    {"com.camerasideas.instashot", "InShot"},
    {"com.nexstreaming.app.kinemasterfree", "KineMaster"},
    {"com.picsart.studio", "PicsArt"},
    {"com.niksoftware.snapseed", "Snapseed"},
    {"com.adobe.lrmobile", "Lightroom"},
    {"com.canva.editor", "Canva"},
    {"recorder.screenrecorder.videoeditor", "Screen Recorder"},
    {"com.digilocker.android", "DigiLocker"},
    {"in.gov.umang.negd.g2c", "UMANG"},
    {"com.nic.mparivahan", "mParivahan"},
    {"cris.org.in.prs.ima", "IRCTC Rail Connect"},
    {"com.makemytrip", "MakeMyTrip"},
    {"com.goibibo", "Goibibo"},
    {"com.ixigo.train.ixitrain", "ixigo Trains"},
    {"in.redbus.android", "redBus"},
    {"com.bt.bms", "BookMyShow"},
    {"com.comuto", "BlaBlaCar"},
    {"com.grofers.customerapp", "Blinkit"},
    {"com.zeptoconsumerapp", "Zepto"},
    {"com.bigbasket.mobileapp", "BigBasket"},
    {"com.jpl.jiomart", "JioMart"},
    {"com.ril.ajio", "AJIO"},
    {"com.snapdeal.main", "Snapdeal"},
    {"com.lenskart.app", "Lenskart"},
    {"com.tatadigital.tcp", "Tata Neu"},
    {"com.nykaa", "Nykaa"},
    {"com.dreamplug.androidapp", "CRED"},
    {"com.razorpay.payments.app", "Razorpay"},
    {"com.nextbillion.groww", "Groww"},
    {"com.zerodha.kite3", "Kite"},
    {"in.upstox.pro", "Upstox"},
    {"com.msf.angelmobile", "Angel One"},
    {"com.sbi.lotusintouch", "YONO SBI"},
    {"com.snapwork.hdfc", "HDFC Bank"},
    {"com.csam.icici.bank.imobile", "iMobile Pay"},
    {"com.axis.mobile", "Axis Mobile"},
    {"com.msf.kbank.mobile", "Kotak"},
    {"com.idfcfirstbank.optimus", "IDFC FIRST Bank"},
    {"com.canarabank.mobility", "Canara ai1"},
    {"com.pnb.one", "PNB ONE"},
    {"com.infrasoft.uboi", "Union Bank"},
    {"com.bankofbaroda.mconnect", "Bank of Baroda"},
    {"com.microsoft.office.powerpoint", "PowerPoint"},
    {"com.adobe.reader", "Adobe Reader"},
    {"cn.wps.moffice_eng", "WPS Office"},
    {"com.opautoclicker.autoclicker", "Auto Clicker"},
    {"com.dev47apps.obsdroidcam", "DroidCam OBS"},
    {"com.Relmtech.Remote", "Unified Remote"},
    {"mymusic.offlinemusicplayer.mp3player.playmusic", "Music Player"},
    {"com.gaana", "Gaana"},
    {"com.eterno.shortvideos", "Josh"},
    {"com.lemurbrowser.exts", "Lemur Browser"},
    {"com.google.android.apps.googleassistant", "Google Assistant"},
    {"com.android.camera2", "Camera"},
    {"com.android.deskclock", "Clock"},
    {"com.android.stk", "SIM Toolkit"},
    {"com.oplus.camera", "Camera"},
    {"com.oneplus.camera", "Camera"},
    {"com.oneplus.gallery", "Gallery"},
    {"com.coloros.gallery3d", "Gallery"},
    {"com.oneplus.filemanager", "Files"},
    {"com.coloros.filemanager", "Files"},
    {"com.oneplus.calculator", "Calculator"},
    {"com.coloros.calculator", "Calculator"},
    {"com.oneplus.deskclock", "Clock"},
    {"com.coloros.alarmclock", "Clock"},
    {"com.oplus.games", "Games"},
    {"com.oplus.phonemanager", "Phone Manager"},
    {"com.oplus.themestore", "Theme Store"},
    {"net.oneplus.weather", "Weather"},
    {"com.coloros.weather2", "Weather"},
    {"com.heytap.cloud", "HeyTap Cloud"},
    {"com.xiaomi.midrop", "ShareMe"},
    {"com.miui.gallery", "Gallery"},
    {"com.miui.calculator", "Calculator"},
    {"com.samsung.android.dialer", "Phone"},
    {"com.samsung.android.messaging", "Messages"},
    {"com.sec.android.gallery3d", "Gallery"},
    {"com.sec.android.app.camera", "Camera"},
    {"com.sec.android.app.myfiles", "My Files"},
    {"com.samsung.android.calendar", "Calendar"},
    {"com.sec.android.app.popupcalculator", "Calculator"},
    {"com.sec.android.app.clockpackage", "Clock"},
    {"com.app.dream11pro", "Dream11"},
    {"com.media720.games2020", "Games"},
    {"com.junkfood.seal", "Seal"},
    {"com.jacksoftw.webcam", "Webcam"},
    {"com.meri_panchayat", "Meri Panchayat"},
    {"com.mventus.selfcare.activity", "Vi App"},
    {"com.microsoft.office.word", "Word"},
    {"com.microsoft.office.excel", "Excel"},
    {"com.microsoft.office.officehubrow", "Microsoft 365"},
    {"com.microsoft.uhrs", "Microsoft UHRS"},
    {"ai.opentrain.mobile", "OpenTrain"},
    {"app.anivortex.mobile", "AniVortex"},
    {"com.houseoftech.artify", "Artify"},
    {"com.diskwalaapp", "Diskwala"},
    {"com.redteamobile.roaming", "Roaming"},
};

constexpr bool has_key(std::span<const TableEntry> t, size_t n, std::string_view key) {
  for (size_t i = 0; i < n; ++i)
    if (t[i].key == key) return true;
  return false;
}

// The extra names join the main ones only where the main table (or an earlier extra name)
// does not already hold the key: an existing key keeps its package and its place.
constexpr size_t merged_size() {
  std::array<TableEntry, std::size(MAIN_APP_ROWS) + std::size(MORE_APP_ROWS)> out{};
  size_t n = 0;
  for (const TableEntry& e : MAIN_APP_ROWS) out[n++] = e;
  for (const TableEntry& e : MORE_APP_ROWS)
    if (!has_key(out, n, e.key)) out[n++] = e;
  return n;
}

constexpr auto merged() {
  std::array<TableEntry, merged_size()> out{};
  size_t n = 0;
  for (const TableEntry& e : MAIN_APP_ROWS) out[n++] = e;
  for (const TableEntry& e : MORE_APP_ROWS)
    if (!has_key(out, n, e.key)) out[n++] = e;
  return out;
}

constexpr auto APP_PACKAGES_ITEMS = merged();

constexpr bool unique_keys(std::span<const TableEntry> t) {
  for (size_t i = 1; i < t.size(); ++i)
    if (has_key(t, i, t[i].key)) return false;
  return true;
}

static_assert(std::size(MAIN_APP_ROWS) == 69 && std::size(MORE_APP_ROWS) == 126);
static_assert(APP_PACKAGES_ITEMS.size() == 195);
static_assert(std::size(LABELS) == 198 && unique_keys(LABELS));

constexpr TableEntry SITES[] = {
    {"youtube", "https://www.youtube.com"},
    {"google", "https://www.google.com"},
    {"gmail", "https://mail.google.com"},
    {"whatsapp", "https://web.whatsapp.com"},
    {"facebook", "https://www.facebook.com"},
    {"instagram", "https://www.instagram.com"},
    {"maps", "https://maps.google.com"},
    {"maps.google", "https://maps.google.com"},
    {"chatgpt", "https://chatgpt.com"},
    {"twitter", "https://twitter.com"},
    {"x", "https://x.com"},
    {"github", "https://github.com"},
    {"git hub", "https://github.com"},
    {"linkedin", "https://www.linkedin.com"},
    {"reddit", "https://www.reddit.com"},
    {"netflix", "https://www.netflix.com"},
    {"spotify", "https://open.spotify.com"},
    {"amazon", "https://www.amazon.in"},
    {"flipkart", "https://www.flipkart.com"},
    {"gemini", "https://gemini.google.com"},
    {"telegram", "https://web.telegram.org"},
    {"drive", "https://drive.google.com"},
    {"fb", "https://www.facebook.com"},
    {"insta", "https://www.instagram.com"},
    {"yt", "https://www.youtube.com"},
};
static_assert(std::size(SITES) == 25 && unique_keys(SITES));

constexpr TableEntry SEARCHES[] = {
    {"amazon", "https://www.amazon.in/s?k={q}"},
    {"flipkart", "https://www.flipkart.com/search?q={q}"},
    {"myntra", "https://www.myntra.com/{q}"},
    {"meesho", "https://www.meesho.com/search?q={q}"},
    {"ajio", "https://www.ajio.com/search/?text={q}"},
    {"snapdeal", "https://www.snapdeal.com/search?keyword={q}"},
    {"bigbasket", "https://www.bigbasket.com/ps/?q={q}"},
    {"jiomart", "https://www.jiomart.com/search/{q}"},
    {"swiggy", "https://www.swiggy.com/search?query={q}"},
    {"youtube", "https://www.youtube.com/results?search_query={q}"},
    {"google", "https://www.google.com/search?q={q}"},
    {"chrome", "https://www.google.com/search?q={q}"},
    {"wikipedia", "https://en.wikipedia.org/w/index.php?search={q}"},
    {"play store", "market://search?q={q}"},
    {"playstore", "market://search?q={q}"},
    {"spotify", "spotify:search:{q}"},
    {"maps", "geo:0,0?q={q}"},
    {"google maps", "geo:0,0?q={q}"},
    {"instagram", "https://www.instagram.com/explore/search/keyword/?q={q}"},
};
static_assert(std::size(SEARCHES) == 19 && unique_keys(SEARCHES));

}  // namespace

constinit const StrTable APP_PACKAGES{APP_PACKAGES_ITEMS};
constinit const StrTable MORE_APPS{MORE_APP_ROWS};
constinit const StrTable PKG_LABELS{LABELS};
constinit const StrTable WEBSITES{SITES};
constinit const StrTable SEARCH_URLS{SEARCHES};

bool is_web_template(std::string_view tmpl) { return tmpl.starts_with("http"); }

std::string url_quote(std::string_view s) { return http::percent_encode(s, true); }

std::string fill_search_template(std::string_view tmpl, std::string_view query) {
  std::string out(tmpl);
  size_t at = out.find("{q}");
  if (at != std::string::npos) out.replace(at, 3, url_quote(query));
  return out;
}

std::optional<std::string> search_url(std::string_view key, std::string_view query, bool web_only) {
  const TableEntry* e = SEARCH_URLS.find(key);
  if (!e || (web_only && !is_web_template(e->value))) return std::nullopt;
  return fill_search_template(e->value, query);
}

std::optional<std::string> search_key_in(std::string_view text) {
  for (const std::string& key : SEARCH_URLS.keys_longest_first()) {
    if (key == "google" || key == "chrome") continue;
    if (!is_web_template(SEARCH_URLS.get(key, ""))) continue;
    if (text.find(key) != std::string_view::npos) return key;
  }
  return std::nullopt;
}

std::optional<std::string> app_key_in(std::string_view low) {
  struct Key {
    std::string name;
    re::Pattern word;
  };
  // Longest first, so "youtube music" wins over "youtube".
  static const std::vector<Key> keys = [] {
    std::vector<Key> out;
    for (const TableEntry& e : APP_PACKAGES)
      out.push_back({std::string(e.key), re::Pattern("\\b" + re::escape(e.key) + "\\b")});
    std::stable_sort(out.begin(), out.end(),
                     [](const Key& a, const Key& b) { return text::len(a.name) > text::len(b.name); });
    return out;
  }();
  for (const Key& k : keys)
    if (k.word.search(low)) return k.name;
  return std::nullopt;
}

}  // namespace agent
