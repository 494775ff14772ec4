# The test that stands for tests whose package is missing: it fails and names the package, on
# one line that a script can look for.
# cmake -DWHAT=... -DPACKAGES=... -P missing_package.cmake
message(NOTICE "${WHAT} is not installed, so its tests were not built: apt-get install ${PACKAGES}")
message(FATAL_ERROR "no test that needs ${WHAT} has run")
