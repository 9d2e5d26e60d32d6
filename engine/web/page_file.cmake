# Copies a file of the page from IN to OUT with the release (VERSION) in place of @DOLVE_VERSION@.
file(READ "${IN}" text)
string(REPLACE "@DOLVE_VERSION@" "${VERSION}" text "${text}")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
