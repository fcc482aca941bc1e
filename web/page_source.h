#pragma once
// The page as served, made from its source. web/index.html is the markup; each placeholder in
// it stands for one inline element made of part files under web/page/, in the order named:
//     <!-- inline style: page/page.css -->
//     <!-- inline script:
//          page/helpers.js
//          page/state.js
//     -->
// becomes "<style>\n" + the parts + "</style>" (the same for "script"), an empty line between
// two parts. The build packs the result as "index.html" and leaves page/ out of the store;
// developer mode makes it afresh on every request. Both call this, so the two cannot differ.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace hud_page {

// The folder of the part files, relative to the markup's folder.
inline constexpr std::string_view PARTS_DIR = "page";

// The bytes of a part, given its name as the placeholder writes it ("page/state.js").
using PartReader = std::function<std::string(const std::string& name)>;

// `markup` with every placeholder replaced; markup without one comes back unchanged. Throws
// std::runtime_error for a placeholder with no closing "-->", a kind other than "style" or
// "script", no parts, a part name that is not a plain file name under page/, or a part that
// holds its element's end tag (it would end the element early).
std::string assemble(std::string_view markup, const PartReader& read_part);

// assemble() of the file `markup_file`, its parts read from the folder beside it. Throws
// std::runtime_error when a file cannot be read.
std::string assemble_file(const std::filesystem::path& markup_file);

}  // namespace hud_page
