# Fills the page folder's vendor/ from npm: three.js r128 with its glTF loader, the three font
# families as WOFF2 under fixed names, fonts.css and the licence texts. Does nothing (and needs
# no network) when every file is there already. A failed download is a warning: the page store
# then holds what exists.
#
#   cmake -DWEB=<page folder> -DWORK=<scratch folder> -DSTAMP=<file> -P fetch_vendor.cmake
#
# Several build folders may share one source tree, so the work is done under a lock and every
# file is moved into place whole.
cmake_minimum_required(VERSION 3.25)

set(VENDOR "${WEB}/vendor")
set(THREE_VERSION 0.128.0)
set(FONT_PACKAGES
  "@fontsource-variable/orbitron@5.3.0"
  "@fontsource/rajdhani@5.3.0"
  "@fontsource/share-tech-mono@5.3.0")

# name|package|file in the package's files/|subset|weights
set(FONTS
  "e8a5b1bf533e|@fontsource-variable/orbitron|orbitron-latin-wght-normal.woff2|latin|Orbitron|500,700,900"
  "3230366a1f92|@fontsource/rajdhani|rajdhani-devanagari-500-normal.woff2|devanagari|Rajdhani|500"
  "67a153c29ad2|@fontsource/rajdhani|rajdhani-latin-ext-500-normal.woff2|latin-ext|Rajdhani|500"
  "9efb9f3e258d|@fontsource/rajdhani|rajdhani-latin-500-normal.woff2|latin|Rajdhani|500"
  "fa057925ea25|@fontsource/rajdhani|rajdhani-devanagari-600-normal.woff2|devanagari|Rajdhani|600"
  "189305bec403|@fontsource/rajdhani|rajdhani-latin-ext-600-normal.woff2|latin-ext|Rajdhani|600"
  "7a93eb70fd3a|@fontsource/rajdhani|rajdhani-latin-600-normal.woff2|latin|Rajdhani|600"
  "b1d32cc1e128|@fontsource/rajdhani|rajdhani-devanagari-700-normal.woff2|devanagari|Rajdhani|700"
  "7933c74084c8|@fontsource/rajdhani|rajdhani-latin-ext-700-normal.woff2|latin-ext|Rajdhani|700"
  "4ff3472543a6|@fontsource/rajdhani|rajdhani-latin-700-normal.woff2|latin|Rajdhani|700"
  "6925862a5123|@fontsource/share-tech-mono|share-tech-mono-latin-400-normal.woff2|latin|Share Tech Mono|400")

set(WANTED three.min.js GLTFLoader.js fonts.css LICENSE-three.txt LICENSE-fonts.txt)
foreach(f IN LISTS FONTS)
  string(REPLACE "|" ";" parts "${f}")
  list(GET parts 0 name)
  list(APPEND WANTED "fonts/${name}.woff2")
endforeach()

function(all_present out)
  foreach(w IN LISTS WANTED)
    if(NOT EXISTS "${VENDOR}/${w}")
      set(${out} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(touch_stamp)
  if(NOT EXISTS "${STAMP}")
    file(TOUCH "${STAMP}")
  endif()
endfunction()

all_present(ok)
if(ok)
  touch_stamp()
  return()
endif()

file(MAKE_DIRECTORY "${VENDOR}/fonts" "${WORK}")
file(LOCK "${VENDOR}/.fetch.lock" GUARD PROCESS TIMEOUT 600)
all_present(ok)  # another build may have filled it while we waited
if(ok)
  touch_stamp()
  return()
endif()

find_program(NPM npm)
if(NOT NPM)
  message(WARNING "npm not found: the page's vendor files are missing")
  return()
endif()
message(STATUS "Fetching the page's vendor files with npm")
file(WRITE "${WORK}/package.json" "{\"name\":\"vantorix-vendor\",\"private\":true}\n")
execute_process(
  COMMAND "${NPM}" install --no-audit --no-fund --no-save --silent
          "three@${THREE_VERSION}" ${FONT_PACKAGES}
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(WARNING "npm install failed (${rc}): the page's vendor files are missing")
  return()
endif()
set(NM "${WORK}/node_modules")

# Writes through a temporary file so a reader never sees half a file.
# The temporary name begins with "." so that the page store never packs a left-over one.
function(part_name dest out)
  get_filename_component(dir "${VENDOR}/${dest}" DIRECTORY)
  get_filename_component(name "${dest}" NAME)
  set(${out} "${dir}/.${name}.part" PARENT_SCOPE)
endfunction()
function(place src dest)
  part_name("${dest}" tmp)
  file(COPY_FILE "${src}" "${tmp}")
  file(RENAME "${tmp}" "${VENDOR}/${dest}")
endfunction()
function(place_text content dest)
  part_name("${dest}" tmp)
  file(WRITE "${tmp}" "${content}")
  file(RENAME "${tmp}" "${VENDOR}/${dest}")
endfunction()

place("${NM}/three/build/three.min.js" three.min.js)
place("${NM}/three/examples/js/loaders/GLTFLoader.js" GLTFLoader.js)
place("${NM}/three/LICENSE" LICENSE-three.txt)

set(licences "")
foreach(pkg @fontsource-variable/orbitron @fontsource/rajdhani @fontsource/share-tech-mono)
  file(READ "${NM}/${pkg}/LICENSE" text)
  string(APPEND licences "${text}\n\n")
endforeach()
place_text("${licences}" LICENSE-fonts.txt)

set(css "/* Orbitron, Rajdhani and Share Tech Mono: SIL Open Font License 1.1, see LICENSE-fonts.txt */\n")
foreach(f IN LISTS FONTS)
  string(REPLACE "|" ";" parts "${f}")
  list(GET parts 0 name)
  list(GET parts 1 pkg)
  list(GET parts 2 src)
  list(GET parts 3 subset)
  list(GET parts 4 family)
  list(GET parts 5 weights)
  string(REPLACE "," ";" weights "${weights}")
  file(READ "${NM}/${pkg}/unicode.json" uni)
  string(JSON range GET "${uni}" "${subset}")
  string(REPLACE "," ", " range "${range}")
  place("${NM}/${pkg}/files/${src}" "fonts/${name}.woff2")
  foreach(w IN LISTS weights)
    string(APPEND css "@font-face {\n  font-family: '${family}';\n  font-style: normal;\n"
                      "  font-display: swap;\n  font-weight: ${w};\n"
                      "  src: url(fonts/${name}.woff2) format('woff2');\n"
                      "  unicode-range: ${range};\n}\n")
  endforeach()
endforeach()
place_text("${css}" fonts.css)
file(TOUCH "${STAMP}")
