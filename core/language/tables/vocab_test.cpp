/*
 * Pins the fixed vocabulary tables by size, order and sample entries, then runs the search helpers
 * on top of them. The table tests read entries both by index and through the lookup methods,
 * because readers depend on row order as well as on keys. The search tests first check the shape
 * of the templates, then fill them with queries and find a site name back inside an address or
 * window title. No test changes a table, so they can run in any order.
 */
#include "core/language/tables/vocab.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace agent {
namespace {

bool plain_key(std::string_view k) {
  // The size test comes first so that front() and back() are never called on an empty key.
  if (k.size() < 2 || k.size() > 20 || k.front() == ' ' || k.back() == ' ') return false;
  if (k.find("  ") != std::string_view::npos) return false;
  // Heard text is lower-cased before lookup, so a key with a capital or punctuation could not be
  // matched.
  for (char c : k)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')) return false;
  return true;
}

TEST(AppPackages, MainNamesThenExtraNamesInTheirOrder) {
  // 69 main names plus 126 extra ones make 195, so index 68 is the last main name and 69 the first
  // extra.
  ASSERT_EQ(APP_PACKAGES.size(), 195u);
  EXPECT_EQ(APP_PACKAGES[0].key, "youtube");
  EXPECT_EQ(APP_PACKAGES[68].key, "teams");
  EXPECT_EQ(APP_PACKAGES[69].key, "zee5");
  EXPECT_EQ(APP_PACKAGES[194].key, "music player");
  // The extra names follow the main ones one for one, each keeping its package.
  ASSERT_EQ(MORE_APPS.size(), 126u);
  // The asserted sizes keep the index in range: the last step reads 69 + 125 = 194.
  for (size_t i = 0; i < MORE_APPS.size(); ++i) {
    EXPECT_EQ(APP_PACKAGES[69 + i].key, MORE_APPS[i].key);
    EXPECT_EQ(APP_PACKAGES[69 + i].value, MORE_APPS[i].value);
  }
  std::set<std::string_view> keys, packages;
  for (const TableEntry& e : APP_PACKAGES) {
    EXPECT_TRUE(plain_key(e.key)) << e.key;
    keys.insert(e.key);
    packages.insert(e.value);
  }
  // A duplicate key would shrink the set below 195. Packages do repeat: 195 names open 151
  // packages.
  EXPECT_EQ(keys.size(), 195u);
  EXPECT_EQ(packages.size(), 151u);
}

TEST(AppPackages, LookupsTheReadersMake) {
  EXPECT_EQ(APP_PACKAGES.get("google"), "com.google.android.googlequicksearchbox");
  EXPECT_EQ(APP_PACKAGES.get("maps"), "com.google.android.apps.maps");
  EXPECT_EQ(APP_PACKAGES.get("google maps"), "com.google.android.apps.maps");
  EXPECT_NE(APP_PACKAGES.get("translate"), APP_PACKAGES.get("google translate"));
  EXPECT_EQ(APP_PACKAGES.get("phone"), "com.android.dialer");
  EXPECT_EQ(APP_PACKAGES.get("dialer"), "com.google.android.dialer");
  EXPECT_EQ(APP_PACKAGES.get("slack"), "com.Slack");  // package case is kept
  EXPECT_EQ(APP_PACKAGES.get("amazon"), "in.amazon.mShop.android.shopping");
  // Lookup is case-sensitive; lower-casing is the caller's job.
  EXPECT_FALSE(APP_PACKAGES.get("Youtube").has_value());
  EXPECT_FALSE(APP_PACKAGES.contains("wikipedia"));

  EXPECT_EQ(APP_PACKAGES.first_key_for("com.pubg.imobile"), "pubg");
  EXPECT_EQ(APP_PACKAGES.first_key_for("com.android.vending"), "playstore");
  EXPECT_EQ(APP_PACKAGES.keys_for("in.startv.hotstar"),
            (std::vector<std::string>{"hotstar", "jiohotstar"}));
  EXPECT_EQ(APP_PACKAGES.keys_for("com.amazon.avod.thirdpartyclient"),
            (std::vector<std::string>{"prime video", "amazon prime"}));
  EXPECT_EQ(APP_PACKAGES.keys_for("com.pubg.imobile").size(), 6u);

  // Keys of equal length keep their table order, which is why both ends of the list are
  // predictable.
  std::vector<std::string> longest = APP_PACKAGES.keys_longest_first();
  EXPECT_EQ(longest.front(), "google authenticator");  // 20 letters, first of that length
  EXPECT_EQ(longest.back(), "fb");                     // 2 letters, the last such key in order
}

TEST(PackageLabels, LabelsAsTheMakersWriteThem) {
  ASSERT_EQ(PKG_LABELS.size(), 198u);
  EXPECT_EQ(PKG_LABELS.get("com.android.vending"), "Play Store");
  EXPECT_EQ(PKG_LABELS.get("com.twitter.android"), "X");
  EXPECT_EQ(PKG_LABELS.get("com.google.android.dialer"), "Phone");
  EXPECT_EQ(PKG_LABELS.get("com.csam.icici.bank.imobile"), "iMobile Pay");
  EXPECT_EQ(PKG_LABELS.get("com.redteamobile.roaming"), "Roaming");
  // "phone" opens this package, so it is one of the two unlabelled ones counted at the end of this
  // test.
  EXPECT_FALSE(PKG_LABELS.contains("com.android.dialer"));
  EXPECT_FALSE(PKG_LABELS.contains("com.google.translate"));

  std::map<std::string_view, int> per_label;
  std::set<std::string_view> packages;
  for (const TableEntry& e : PKG_LABELS) {
    ++per_label[e.value];
    packages.insert(e.key);
  }
  EXPECT_EQ(packages.size(), 198u);
  // A label missing from the table reads as 0 here and fails the comparison.
  for (const char* l : {"Camera", "Clock", "Calculator"}) EXPECT_EQ(per_label[l], 5) << l;
  EXPECT_EQ(per_label["Gallery"], 4);
  for (const char* l : {"Phone", "Messages", "Files", "Games", "Weather", "Dream11"})
    EXPECT_EQ(per_label[l], 2) << l;
  // Every spoken package has a label except the two bare system ones.
  int unlabelled = 0;
  // Several names can open one package; the set makes each package count once.
  std::set<std::string_view> seen;
  for (const TableEntry& e : APP_PACKAGES)
    if (seen.insert(e.value).second && !PKG_LABELS.contains(e.value)) ++unlabelled;
  EXPECT_EQ(unlabelled, 2);
}

TEST(Websites, HomeAddressesWithoutPaths) {
  ASSERT_EQ(WEBSITES.size(), 25u);
  EXPECT_EQ(WEBSITES[0].key, "youtube");
  for (const TableEntry& e : WEBSITES) {
    ASSERT_TRUE(e.value.starts_with("https://")) << e.key;
    EXPECT_EQ(e.value.find('/', 8), std::string_view::npos) << e.key;
  }
  EXPECT_EQ(WEBSITES.get("maps.google"), WEBSITES.get("maps"));
  EXPECT_EQ(WEBSITES.get("git hub"), WEBSITES.get("github"));
  EXPECT_EQ(WEBSITES.get("fb"), WEBSITES.get("facebook"));
  EXPECT_EQ(WEBSITES.get("insta"), WEBSITES.get("instagram"));
  EXPECT_EQ(WEBSITES.get("yt"), WEBSITES.get("youtube"));
  EXPECT_NE(WEBSITES.get("x"), WEBSITES.get("twitter"));
  EXPECT_FALSE(WEBSITES.contains("wikipedia"));
}

TEST(SearchUrls, WebTemplatesAndAppLinks) {
  ASSERT_EQ(SEARCH_URLS.size(), 19u);
  std::set<std::string> app_links;
  for (const TableEntry& e : SEARCH_URLS) {
    std::string_view t = e.value;
    size_t q = t.find("{q}");
    // This has to stop the test: with npos, q + 1 below would wrap to 0 and search from the start
    // again.
    ASSERT_NE(q, std::string_view::npos) << e.key;
    EXPECT_EQ(t.find("{q}", q + 1), std::string_view::npos) << e.key;
    if (!is_web_template(t)) {
      app_links.insert(std::string(e.key));
    } else {
      EXPECT_TRUE(t.starts_with("https://")) << e.key;
      // The URL opener tells the site it opened by its name in the address.
      std::string site = e.key == "chrome" ? "google" : std::string(e.key);
      EXPECT_NE(t.find(site), std::string_view::npos) << e.key;
    }
  }
  EXPECT_EQ(app_links, (std::set<std::string>{"play store", "playstore", "spotify", "maps", "google maps"}));
  EXPECT_EQ(SEARCH_URLS.get("chrome"), SEARCH_URLS.get("google"));
}

TEST(SearchUrls, FillingQuotesTheQuery) {
  EXPECT_EQ(search_url("amazon", "iphone 16e"), "https://www.amazon.in/s?k=iphone%2016e");
  EXPECT_EQ(search_url("myntra", "red shoes"), "https://www.myntra.com/red%20shoes");
  // Left unquoted, "&" would end the search_query value after "a".
  EXPECT_EQ(search_url("youtube", "a&b=c?"), "https://www.youtube.com/results?search_query=a%26b%3Dc%3F");
  // The accented letter is two bytes in UTF-8, C3 and A9, and each is escaped separately.
  EXPECT_EQ(search_url("google", "caf\u00e9"), "https://www.google.com/search?q=caf%C3%A9");
  EXPECT_EQ(search_url("spotify", "kesariya"), "spotify:search:kesariya");
  EXPECT_FALSE(search_url("spotify", "kesariya", /*web_only=*/true).has_value());
  EXPECT_FALSE(search_url("bing", "x").has_value());
  // "/" stays as it is, so a query holding one adds a path segment in a template such as myntra's.
  EXPECT_EQ(url_quote("a/b c~d_e.f-g"), "a/b%20c~d_e.f-g");
}

TEST(SearchUrls, SiteFoundInsideATextLongestFirst) {
  EXPECT_EQ(search_key_in("https://www.flipkart.com/search?q=shoes"), "flipkart");
  // "amazon", "google" and "chrome" are all six letters, so length cannot choose between them;
  // skipping the browser's own names leaves "amazon".
  EXPECT_EQ(search_key_in("amazon.in: iphone - google chrome"), "amazon");
  EXPECT_FALSE(search_key_in("google search - google chrome").has_value());
  EXPECT_FALSE(search_key_in("spotify web player").has_value());  // an app link is skipped
}

}  // namespace
}  // namespace agent
