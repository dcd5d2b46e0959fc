# cmake -DINI=<deploy.ini> -DPASSWORD_FILE=<file> -DMAIN_TITLE=<text> -P write_deploy_settings.cmake
#
# Sets resourcePassword and mainTitle in section [deploy] of the deployment settings and keeps
# every other line (the service keys scripts/start-service.sh writes). The file holds secrets:
# owner-only.
file(READ "${PASSWORD_FILE}" password)
string(STRIP "${password}" password)

set(old "")
if(EXISTS "${INI}")
  file(READ "${INI}" old)
endif()
string(REPLACE "\r" "" text "${old}")
# Lines one by one (a ';' in a value must not split it).
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(out "")
set(in_deploy FALSE)
set(seen_deploy FALSE)
set(written FALSE)
macro(write_keys)
  string(APPEND out "resourcePassword = ${password}\nmainTitle = ${MAIN_TITLE}\n")
  set(written TRUE)
endmacro()
foreach(line IN LISTS lines)
  string(STRIP "${line}" stripped)
  string(TOLOWER "${stripped}" lower)
  if(lower MATCHES "^\\[")
    if(in_deploy AND NOT written)
      write_keys()
    endif()
    if(lower STREQUAL "[deploy]")
      set(in_deploy TRUE)
      set(seen_deploy TRUE)
    else()
      set(in_deploy FALSE)
    endif()
    string(APPEND out "${line}\n")
  elseif(in_deploy AND lower MATCHES "^(resourcepassword|maintitle)[ \t]*=")
    # replaced below
  elseif(NOT stripped STREQUAL "")
    string(APPEND out "${line}\n")
  endif()
endforeach()
if(NOT seen_deploy)
  string(APPEND out "[deploy]\n")
  write_keys()
elseif(NOT written)
  write_keys()
endif()

if(NOT out STREQUAL old)
  # A new file, owner-only from its creation (file(WRITE) alone would make it with the default
  # mode), moved over the old one: a reader that opened the old file never sees the new secret.
  set(new "${INI}.new")
  file(REMOVE "${new}")
  execute_process(COMMAND sh -c "umask 077 && set -C && : > \"$1\"" sh "${new}" RESULT_VARIABLE created)
  if(NOT created EQUAL 0)
    message(FATAL_ERROR "cannot create ${new}")
  endif()
  file(WRITE "${new}" "${out}")  # in place: the file keeps its mode
  file(RENAME "${new}" "${INI}")
endif()
file(CHMOD "${INI}" PERMISSIONS OWNER_READ OWNER_WRITE)
