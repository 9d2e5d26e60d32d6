# What a desktop and a package need beside the game: the software centre's metainfo (from NEWS,
# with the game's own screenshots), the man page (from --help), their install rules, and the
# Debian package (make dist, through CPack).

# Where the page is published (make web-dist); the metainfo's homepage and screenshots point there.
set(DOLVE_SITE_URL "https://dolve.game" CACHE STRING "The address the page and the screenshots are published at")

# NEWS's entries as the metainfo's releases, newest first: "Dolve X.Y.Z (DATE)" opens one,
# "- " an item, an indented line goes on with the item before it. (NEWS holds no semicolons:
# CMake would cut its lines there.)
function(dolve_news_releases out)
  file(STRINGS "${CMAKE_SOURCE_DIR}/NEWS" lines)
  set(xml "")
  set(item "")
  set(open FALSE)
  list(APPEND lines "")  # the last item's end
  foreach(line IN LISTS lines)
    if(NOT item STREQUAL "" AND line MATCHES "^  +(.*)$")
      string(APPEND item " ${CMAKE_MATCH_1}")
      continue()
    endif()
    if(NOT item STREQUAL "")
      string(REPLACE "&" "&amp;" item "${item}")
      string(REPLACE "<" "&lt;" item "${item}")
      string(REPLACE ">" "&gt;" item "${item}")
      string(APPEND xml "          <li>${item}</li>\n")
      set(item "")
    endif()
    if(line MATCHES "^Dolve ([0-9.]+) \\(([0-9-]+)\\)$")
      if(open)
        string(APPEND xml "        </ul></description>\n    </release>\n")
      endif()
      string(APPEND xml "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\">\n"
                        "        <description><ul>\n")
      set(open TRUE)
    elseif(open AND line MATCHES "^- (.*)$")
      set(item "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(open)
    string(APPEND xml "        </ul></description>\n    </release>")
  endif()
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()

# The screenshots: the first launch's tutorial, the menu and a board, each drawn by the game's
# headless `shot` at 1x into build/screenshots/ (web-dist publishes them under screenshots/).
set(DOLVE_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
set(shot_scenes menu dolve howtoplay1)
set(shot_captions "The menu: three modes" "A round of the moves mode" "The first screen of the tutorial")
set(DOLVE_SCREENSHOTS_XML "")
set(shot_files "")
set(kind default)
foreach(scene caption IN ZIP_LISTS shot_scenes shot_captions)
  set(png "${DOLVE_SCREENSHOT_DIR}/${scene}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -DDOLVE=$<TARGET_FILE:dolve> -DSCENE=${scene} -DOUTPUT=${png}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/screenshot-${scene} -P ${CMAKE_SOURCE_DIR}/dist/screenshot.cmake
    DEPENDS dolve "${CMAKE_SOURCE_DIR}/dist/screenshot.cmake"
    COMMENT "Screenshot of ${scene}")
  list(APPEND shot_files "${png}")
  string(APPEND DOLVE_SCREENSHOTS_XML "    <screenshot type=\"${kind}\">\n      <caption>${caption}</caption>\n"
    "      <image type=\"source\" width=\"640\" height=\"960\">${DOLVE_SITE_URL}/screenshots/${scene}.png</image>\n"
    "    </screenshot>\n")
  set(kind extra)
endforeach()
string(STRIP "${DOLVE_SCREENSHOTS_XML}" DOLVE_SCREENSHOTS_XML)
set(DOLVE_SCREENSHOTS_XML "    ${DOLVE_SCREENSHOTS_XML}")

dolve_news_releases(DOLVE_RELEASES_XML)
set(DOLVE_METAINFO "${CMAKE_BINARY_DIR}/dist/game.dolve.Dolve.metainfo.xml")
configure_file("${CMAKE_SOURCE_DIR}/dist/game.dolve.Dolve.metainfo.xml.in" "${DOLVE_METAINFO}" @ONLY)

# The man page, made from --help and --version by help2man, so it says what the program says;
# kept compressed, as Debian's man pages are.
find_program(DOLVE_HELP2MAN help2man REQUIRED)
find_program(DOLVE_GZIP gzip REQUIRED)
set(DOLVE_MAN_PAGE "${CMAKE_BINARY_DIR}/dist/dolve.6.gz")
# Dated by the release (help2man reads SOURCE_DATE_EPOCH), not by the day it was built.
execute_process(COMMAND date -u -d "${DOLVE_RELEASE_DATE}" +%s OUTPUT_VARIABLE release_epoch
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
add_custom_command(OUTPUT "${DOLVE_MAN_PAGE}"
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
          "${DOLVE_HELP2MAN}" --no-info --section 6 --name "a portrait puzzle game of mixing colours"
          --output "${CMAKE_BINARY_DIR}/dist/dolve.6" $<TARGET_FILE:dolve>
  COMMAND "${DOLVE_GZIP}" -9nf "${CMAKE_BINARY_DIR}/dist/dolve.6"
  DEPENDS dolve
  COMMENT "Man page from dolve --help")
add_custom_target(dolve_desktop_files ALL DEPENDS "${DOLVE_MAN_PAGE}" ${shot_files})

install(FILES "${DOLVE_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${DOLVE_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${CMAKE_SOURCE_DIR}/NEWS" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The Debian package. CPack packs exactly what the install rules above put in place, so the
# package and make install never differ; dpkg-shlibdeps computes the dependencies from the
# binary, and the debug information goes into dolve-dbgsym (a .ddeb), the binary stripped by
# CPack itself after the split (CPACK_STRIP_FILES would strip first and leave nothing to split).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dolve)
set(CPACK_PACKAGE_VENDOR "The Dolve developers")
set(CPACK_PACKAGE_CONTACT "The Dolve developers <developers@dolve.game>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait puzzle game of mixing colours")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tap a group of three or more touching blocks of one colour to clear it,
or drag a primary block onto another primary to mix the two. Three
modes (moves, timed, speed), achievements, power-ups, and online
leaderboards through the game's own server.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DOLVE_SITE_URL}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
