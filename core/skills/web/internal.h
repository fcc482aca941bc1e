#pragma once
// Pieces shared by the files of this directory only.
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/http.h"
#include "base/regex.h"
#include <optional>
#include <utility>
#include <vector>

namespace web {

// A final status outside 200..299.
class HTTPError : public std::runtime_error {
 public:
  HTTPError(long status, const std::string& url)
      : std::runtime_error(fmt::format("HTTP Error {} for {}", status, url)), status_(status) {}
  long status() const { return status_; }

 private:
  long status_;
};

// One GET, redirects followed; throws TransportError or HTTPError. With `cap`, only the first
// `cap` bytes of the body are read.
http::Response fetch(const std::string& url, const http::Headers& headers, double timeout, size_t cap = 0);
// The bytes as UTF-8 with every undecodable byte dropped.
std::string drop_invalid_utf8(std::string_view bytes);
// A setting holding a base address, without its trailing "/".
std::string base_url(const char* key, const char* def);
// "[tag] what <error cut to n>" on the console.
void say_failed(std::string_view tag, std::string_view what, const std::exception& e, size_t n = 120);
// The wall clock in seconds (agent::NOW_FN when a test set it).
double now();

// The pieces of the result pages (result_pages.cpp), each as its page wrote it.
struct ResultLink {
  std::size_t start, end;  // of the whole link in the page
  std::string href, title;
  bool operator==(const ResultLink&) const = default;
};
// DuckDuckGo's result title links, in page order; the snippet in the text after one of them.
std::vector<ResultLink> ddg_links(std::string_view page);
std::optional<std::string> ddg_snippet(std::string_view after_link);
// Bing's result blocks (their inner text), a block's heading link (address, title) and its
// first paragraph.
std::vector<std::string_view> bing_blocks(std::string_view page);
std::optional<std::pair<std::string, std::string>> bing_heading(std::string_view block);
std::optional<std::string> bing_paragraph(std::string_view block);

// Word tables shared by the query builder, the scrapers and the follow-ups.
bool is_plain_word(std::string_view lower_word);
bool is_time_word(std::string_view lower_word);
bool all_digits(std::string_view w);

}  // namespace web

namespace web {
// The query the conversation subject came from ("" for other kinds).
std::string topic_query();
}  // namespace web

namespace web {
// Forgets the document writer's model client.
void reset_writer();
// Sites whose pages are not worth reading as text.
const re::Pattern& SKIP_SITES_RE();
const re::Pattern& WEB_OPEN_RE();
// Reads the pages on `workers` threads, waiting at most `wait` seconds in all: (url, text) in
// the order they finished, no text for a page whose read failed. Unfinished reads are dropped.
std::vector<std::pair<std::string, std::optional<std::string>>> read_pages(const std::vector<std::string>& urls,
                                                                           int workers, double timeout, bool cells,
                                                                           double wait);
}  // namespace web
