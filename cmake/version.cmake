# The version of a build: the release number of the project() line and where the checkout stands after it.
#
#   8.0.0                     the commit that set the release number, with no uncommitted changes
#   8.0.0+12.g1a2b3c4         12 commits after that commit, at commit 1a2b3c4
#   8.0.0+12.g1a2b3c4.dirty   the same with uncommitted changes to tracked files
#   8.0.0+~unknown.g1a2b3c4   the commits since the release cannot be counted (a shallow clone that ends after it)
#   8.0.0+~unknown            no history at all (a source tarball, git missing or refusing the checkout)
#
# Debian orders these as an upgrade should go (dpkg --compare-versions): the release, then its later builds by
# commit count, then the next release. A build of unknown place sorts above the release and below every counted
# build after it, so that any counted build upgrades it. A release is the commit that changes the number in the
# project() line; tagging it is optional and not read.
#
# Run at configure time and again at every build:
#   cmake -DSOURCE_DIR=DIR -DOUTPUT_DIR=DIR -DRELEASE=X.Y.Z [-DGIT_EXECUTABLE=PATH] -P version.cmake
# It writes OUTPUT_DIR/console_version.h (for the programs), console_version.cmake (for packaging) and
# version.txt (the bare string), each only when its content changed, so that an unchanged HEAD rebuilds
# nothing. It never fails for want of git or history: the version then says that it does not know.
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR OUTPUT_DIR RELEASE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "version.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT RELEASE MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "release number '${RELEASE}' is not X.Y.Z")
endif()

# A caller's GIT_DIR or GIT_WORK_TREE (a hook, a wrapper) would make git describe another repository.
foreach(variable GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY GIT_CEILING_DIRECTORIES)
  unset(ENV{${variable}})
endforeach()

# Runs git in the source tree; sets <out> to its trimmed output and <out>_OK to whether it succeeded.
function(console_git out)
  execute_process(COMMAND "${GIT_EXECUTABLE}" --no-optional-locks -C "${SOURCE_DIR}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0)
    set(${out} "${text}" PARENT_SCOPE)
    set(${out}_OK TRUE PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
    set(${out}_OK FALSE PARENT_SCOPE)
  endif()
endfunction()

set(commit "")
set(commits "")
set(dirty FALSE)
set(commit_date "")
set(commit_date_rfc2822 "")
set(note "")

if(NOT GIT_EXECUTABLE OR NOT EXISTS "${GIT_EXECUTABLE}")
  set(note "git was not found")
else()
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  # One call for the checkout's top, whether it is shallow and the commit: each call costs at every build.
  console_git(where rev-parse --show-toplevel --is-shallow-repository --short=7 HEAD)
  set(top "")
  if(where_OK)
    string(REPLACE "\n" ";" where "${where}")
    list(LENGTH where fields)
    if(fields EQUAL 3)
      list(GET where 0 top)
      list(GET where 1 shallow)
      list(GET where 2 head)
      file(REAL_PATH "${top}" top)
    endif()
  endif()
  # A tarball unpacked inside some other checkout must not take that checkout's history for its own.
  if(NOT top STREQUAL source_real)
    set(note "git finds no checkout of the source tree")
  else()
    set(commit "${head}")
    console_git(changes status --porcelain --untracked-files=no)
    if(changes_OK AND NOT changes STREQUAL "")
      set(dirty TRUE)
    endif()
    console_git(dates log -1 --format=%cs%n%cD HEAD)
    if(dates_OK)
      string(REPLACE "\n" ";" dates "${dates}")
      list(GET dates 0 commit_date)
      list(GET dates 1 commit_date_rfc2822)
    endif()
    # The newest commit that changed how often the project line with this release number occurs: the one that
    # set it.
    string(REPLACE "." "\\." release_pattern "${RELEASE}")
    console_git(release_commit log -1 --format=%H --pickaxe-regex
                "-Sproject\\([A-Za-z]+ VERSION ${release_pattern}([^.0-9]|$)" -- CMakeLists.txt)
    set(cut_off FALSE)
    if(shallow STREQUAL "true" AND NOT release_commit STREQUAL "")
      # In a shallow clone the oldest commits kept seem to add every file: the release found may be only the
      # place where the history was cut.
      set(cut_off TRUE)
      console_git(shallow_file rev-parse --path-format=absolute --git-path shallow)
      if(shallow_file_OK AND EXISTS "${shallow_file}")
        file(STRINGS "${shallow_file}" boundaries)
        if(NOT release_commit IN_LIST boundaries)
          set(cut_off FALSE)
        endif()
      endif()
    endif()
    if(NOT release_commit STREQUAL "" AND NOT cut_off)
      console_git(count rev-list --count "${release_commit}..HEAD")
      if(count_OK)
        set(commits "${count}")
      endif()
    endif()
    if(commits STREQUAL "")
      if(shallow STREQUAL "true")
        set(note "a shallow clone: commits since release ${RELEASE} unknown")
      else()
        set(note "the commit that set release ${RELEASE} is not in the history")
      endif()
    endif()
  endif()
endif()

if(commits STREQUAL "0" AND NOT dirty)
  set(version "${RELEASE}")
elseif(NOT commits STREQUAL "")
  set(version "${RELEASE}+${commits}.g${commit}")
elseif(NOT commit STREQUAL "")
  set(version "${RELEASE}+~unknown.g${commit}")
else()
  set(version "${RELEASE}+~unknown")
endif()
if(dirty)
  string(APPEND version ".dirty")
endif()
if(NOT note STREQUAL "")
  set(note "built without the repository's history: ${note}")
endif()

# Writes the file only when its content differs, so that its time stamp moves only with the version.
function(console_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}.new" "${content}")
  file(RENAME "${path}.new" "${path}")
endfunction()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
console_write_if_changed("${OUTPUT_DIR}/console_version.h"
"// Written by cmake/version.cmake at every build; changes only with the version.
#pragma once
#define CONSOLE_VERSION \"${version}\"
#define CONSOLE_VERSION_NOTE \"${note}\"
")
console_write_if_changed("${OUTPUT_DIR}/console_version.cmake"
"# Written by cmake/version.cmake at every build; changes only with the version.
set(CONSOLE_VERSION \"${version}\")
set(CONSOLE_VERSION_NOTE \"${note}\")
set(CONSOLE_RELEASE \"${RELEASE}\")
set(CONSOLE_COMMITS \"${commits}\")
set(CONSOLE_COMMIT \"${commit}\")
set(CONSOLE_COMMIT_DATE \"${commit_date}\")
set(CONSOLE_COMMIT_DATE_RFC2822 \"${commit_date_rfc2822}\")
")
console_write_if_changed("${OUTPUT_DIR}/version.txt" "${version}\n")
