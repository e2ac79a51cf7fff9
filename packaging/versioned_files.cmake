# The packaging files that carry the build's version, made again whenever it changes:
#   cmake -DVERSION_FILE=console_version.cmake -DSOURCE_DIR=packaging -DOUTPUT_DIR=DIR -P versioned_files.cmake
# The manual pages get the version and the date of the build's commit in their header (@CONSOLE_VERSION@,
# @CONSOLE_DATE@). The changelog keeps the hand-written entries of the releases; a build that is not the release
# of the top entry gets an entry of its own above them, so that its top entry names the version the package
# carries.
cmake_minimum_required(VERSION 3.25)
foreach(required VERSION_FILE SOURCE_DIR OUTPUT_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "versioned_files.cmake needs -D${required}=...")
  endif()
endforeach()
include("${VERSION_FILE}")

file(READ "${SOURCE_DIR}/changelog" releases)
# "package (version) distribution; urgency=..." and the maintainer of the trailer " -- Name <mail>  date" of
# the top entry.
if(NOT releases MATCHES "^([a-z0-9.+-]+) \\(([^)]+)\\) ([^\n]*)\n")
  message(FATAL_ERROR "${SOURCE_DIR}/changelog does not start with an entry line")
endif()
set(package "${CMAKE_MATCH_1}")
set(top_version "${CMAKE_MATCH_2}")
set(top_rest "${CMAKE_MATCH_3}")
if(NOT releases MATCHES "\n -- ([^\n]+>)  [^\n]+\n")
  message(FATAL_ERROR "${SOURCE_DIR}/changelog: no trailer line in the top entry")
endif()
set(maintainer "${CMAKE_MATCH_1}")

# The date of the build's commit; without one, the time these files are made (SOURCE_DATE_EPOCH when set, for
# builds that must come out the same): later than the release's entry, as Debian wants of a new entry.
set(date_rfc2822 "${CONSOLE_COMMIT_DATE_RFC2822}")
set(date "${CONSOLE_COMMIT_DATE}")
if(date STREQUAL "")
  string(TIMESTAMP date_rfc2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP date "%Y-%m-%d" UTC)
endif()

if(CONSOLE_VERSION STREQUAL top_version)
  set(changelog "${releases}")
else()
  if(CONSOLE_VERSION STREQUAL CONSOLE_RELEASE)
    set(what "Release ${CONSOLE_RELEASE}.")
  elseif(CONSOLE_COMMITS STREQUAL "")
    # Debian's lines stay within 80 columns; the note, which may not, is in --version.
    set(what "Build after release ${CONSOLE_RELEASE} from sources without their history.")
  else()
    set(what "Build of commit ${CONSOLE_COMMIT}, ${CONSOLE_COMMITS} commits after release ${CONSOLE_RELEASE}.")
  endif()
  if(CONSOLE_VERSION MATCHES "\\.dirty$")
    string(APPEND what "\n    Built with changes not committed.")
  endif()
  set(changelog "${package} (${CONSOLE_VERSION}) ${top_rest}\n\n  * ${what}\n\n -- ${maintainer}  ${date_rfc2822}\n\n${releases}")
endif()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
file(WRITE "${OUTPUT_DIR}/changelog" "${changelog}")
foreach(page dispatch-console.1 switch-sim.1)
  file(READ "${SOURCE_DIR}/${page}" text)
  string(REPLACE "@CONSOLE_VERSION@" "${CONSOLE_VERSION}" text "${text}")
  string(REPLACE "@CONSOLE_DATE@" "${date}" text "${text}")
  file(WRITE "${OUTPUT_DIR}/${page}" "${text}")
endforeach()
