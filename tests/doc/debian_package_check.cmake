# Checks that the Debian package is of the project's version: the newest entry of
# debian/changelog is VERSION-N, and its trailer names the maintainer that debian/control does.
# cmake -DDEBIAN=... -DVERSION=... -P debian_package_check.cmake
file(STRINGS "${DEBIAN}/changelog" head LIMIT_COUNT 1)
if(NOT head MATCHES "^mirtal \\(([^)]*)\\) ")
  message(FATAL_ERROR "debian/changelog does not start with an entry of mirtal: ${head}")
endif()
set(package_version "${CMAKE_MATCH_1}")
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT package_version MATCHES "^${version_pattern}-[0-9]+$")
  message(FATAL_ERROR "debian/changelog's newest entry is ${package_version}, not ${VERSION}-N: "
                      "add an entry (dch -v ${VERSION}-1) or mend project(VERSION)")
endif()

# The first trailer is the newest entry's.
file(STRINGS "${DEBIAN}/changelog" trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- ([^<]*<[^>]*>)  .*" "\\1" signer "${trailer}")
file(STRINGS "${DEBIAN}/control" maintainer REGEX "^Maintainer:" LIMIT_COUNT 1)
string(REGEX REPLACE "^Maintainer: *" "" maintainer "${maintainer}")
if(NOT signer STREQUAL maintainer)
  message(FATAL_ERROR "debian/changelog's newest entry is by '${signer}', debian/control names "
                      "'${maintainer}'")
endif()
