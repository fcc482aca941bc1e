#pragma once
// The contacts book: how a spoken, often misheard name becomes a saved contact name or a number.
//
// Names are compared through one folding key (_norm) and its consonant skeleton (_skeleton);
// keys made anywhere in the program are compared with each other, so every step here is fixed.
// The book joins the learned aliases of "contacts.json" in the memory folder with the user's
// manual entries (setting `contacts`); the relation words of the setting `kin` name family.
// Settings and the file are read afresh at every call (a change counts at the next call).
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace contacts {

// ---- name folding and name shapes

// The ordered one-pass replacements of the folding key.
extern const std::vector<std::pair<std::string, std::string>> PAIRS;
// Command words that are never a name.
extern const std::vector<std::string> NEVER_A_NAME;
// Screen-label fragments: a text holding one is no name.
extern const std::vector<std::string> UI_BITS;

// Folding key: lower case, only a-z and single spaces, pairs folded once, runs squeezed.
std::string _norm(std::string_view name);
// The folding key without vowels and spaces.
std::string _skeleton(std::string_view name);
// Lower-case letters a-z only.
std::string _letters(std::string_view name);
// What to type into a contacts or chat search box: a number of 10+ digits whole, else the
// first three characters of the squeezed first word.
std::string search_term(std::string_view name);
// True when the text cannot be a person's name (empty, a screen label, a command, > 3 words).
bool _junk_name(std::string_view name);
// The command words and their folding keys (the set NEVER_NORM), built once.
const std::set<std::string>& _never_norm();
// Digit characters anywhere in the text, as str.isdigit counts them.
size_t digit_count(std::string_view s);

// ---- the store and its lookups

// Full path of "contacts.json" in the memory folder, fixed at first use.
const std::filesystem::path& STORE();

// The file's map as stored (keys not folded); empty when missing, unreadable or not an object.
json _load();
// Writes the whole map (two-space layout, non-ASCII as is, no final line end) through
// "contacts.json.tmp"; a failure prints "[contacts] could not save: <error>" and leaves the old
// file whole. True when written.
bool _save(const json& data);

// Folding key -> value, file members first (in file order), then the manual entries, which win
// on an equal key. Keys that fold to the empty text are left out.
std::vector<std::pair<std::string, json>> _book();

// The value the spoken name resolves to (exact key, closest key, skeleton), else the trimmed
// text itself; a number of 10 or more digits comes back unchanged.
std::string resolve(std::string_view spoken);
bool is_known(std::string_view spoken);
// The value under exactly the spoken name's folding key; no close match.
std::optional<std::string> lookup_exact(std::string_view spoken);
// Removes the learned members whose key or value folds to the name's key; how many went.
int forget(std::string_view name);

// A book value as text (texts as they are, other values in their printed form).
std::string value_text(const json& v);

// ---- learning spoken aliases

extern const std::vector<std::string> HONORIFIC;

// Does the spoken form plausibly name the contact?
bool _related(std::string_view spoken, std::string_view canonical);
// Remembers spoken -> canonical (and canonical -> itself) when it plausibly names it.
void learn(std::string_view spoken, std::string_view canonical);
// Stores "+" and the number's digits (10 digits get "91" in front) for the name; the stored
// text, or no value when the number is too short or the store does not hold it afterwards.
std::optional<std::string> save_number(std::string_view name, std::string_view number);

// ---- family words

// Family name -> its relation words, mother first.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> KIN_FAMILIES;
// Folding keys of other relatives that never count as a family word's key.
extern const std::set<std::string> NOT_FAMILY_NORM;
// The built-in relation table; empty, every relation comes from the setting.
extern const std::vector<std::pair<std::string, std::string>> KIN_DEFAULT;

struct FamilyKeys {
  std::string family;
  std::set<std::string> letters;  // letters-only forms of the family's words
  std::set<std::string> keys;     // their folding keys, less NOT_FAMILY_NORM
};

// The contact configured for a relation word, else the name trimmed.
std::string kin(std::string_view name);
// Every distinct non-empty contact of the relation table, trimmed, in table order.
std::vector<std::string> kin_names();
// The family cache (FAMILY_CACHE), filled once.
const std::vector<FamilyKeys>& _family_keys();
// "mother", "father" or no value.
std::optional<std::string> family_of(std::string_view name);
// The relation words of the name's family, then the contacts configured for them.
std::vector<std::string> family_names(std::string_view name);

}  // namespace contacts
