cmake_minimum_required(VERSION 3.25)
# Copies the finished pictures from SOURCE into DEST (only what changed), makes the page's
# sounds from the WAV files as MP3 (with LAME: a tenth of the bytes, and what the browsers of
# both phones decode), its fonts from the same TTF files (WOFF2, cut to the characters the game
# shows, with SUBSET, fonttools' pyftsubset), and writes LIST, the page's list of them:
# Module.dolveAssets = [...]. FONTS names the TTF files the page draws with; the others' texts
# use the browser's own fonts (a list with commas).
string(REPLACE "," ";" FONTS "${FONTS}")
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "no assets in ${SOURCE}: build the native game first (make build)")
endif()
file(GLOB files RELATIVE "${SOURCE}" "${SOURCE}/*.png")
file(GLOB wavs RELATIVE "${SOURCE}" "${SOURCE}/*.wav")
list(SORT files)
list(SORT wavs)
set(sounds "")
foreach(wav IN LISTS wavs)
  string(REGEX REPLACE "\\.wav$" ".mp3" mp3 "${wav}")
  list(APPEND sounds "${mp3}")
endforeach()
set(fonts "")
foreach(ttf IN LISTS FONTS)
  string(REGEX REPLACE "\\.ttf$" ".woff2" woff "${ttf}")
  list(APPEND fonts "${woff}")
endforeach()
file(MAKE_DIRECTORY "${DEST}")
# Files that are no longer assets leave the page too (their hashed and compressed copies are
# finish_page.py's to keep or remove).
file(GLOB old RELATIVE "${DEST}" "${DEST}/*")
foreach(f IN LISTS old)
  if(NOT f IN_LIST files AND NOT f IN_LIST sounds AND NOT f IN_LIST fonts AND NOT f MATCHES "(\\.[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]\\.[^.]+|\\.br|\\.gz)$")
    file(REMOVE "${DEST}/${f}")
  endif()
endforeach()
set(names "")
foreach(f IN LISTS files)
  file(COPY_FILE "${SOURCE}/${f}" "${DEST}/${f}" ONLY_IF_DIFFERENT)
  string(APPEND names "\"${f}\",")
endforeach()
# Variable bit rate, of a quality no one tells from the WAV in a game's short effects.
foreach(wav mp3 IN ZIP_LISTS wavs sounds)
  if(NOT EXISTS "${DEST}/${mp3}" OR "${SOURCE}/${wav}" IS_NEWER_THAN "${DEST}/${mp3}")
    execute_process(COMMAND "${LAME}" --quiet --noreplaygain -V 4 "${SOURCE}/${wav}" "${DEST}/${mp3}"
                    RESULT_VARIABLE failed ERROR_VARIABLE errors)
    if(failed)
      message(FATAL_ERROR "cannot make ${mp3} from ${wav}: ${errors}")
    endif()
  endif()
  string(APPEND names "\"${mp3}\",")
endforeach()
# Printable ASCII, Latin-1 and the common punctuation: every text of the game; a character
# outside them (a player's name) comes from the browser's fallback font.
set(characters "U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030-203A,U+20AC,U+2122")
foreach(ttf woff IN ZIP_LISTS FONTS fonts)
  if(NOT EXISTS "${DEST}/${woff}" OR "${SOURCE}/${ttf}" IS_NEWER_THAN "${DEST}/${woff}")
    execute_process(COMMAND "${SUBSET}" "${SOURCE}/${ttf}" "--output-file=${DEST}/${woff}" --flavor=woff2
                            "--unicodes=${characters}" --no-hinting
                    RESULT_VARIABLE failed ERROR_VARIABLE errors)
    if(failed)
      message(FATAL_ERROR "cannot make ${woff} from ${ttf}: ${errors}")
    endif()
  endif()
  string(APPEND names "\"${woff}\",")
endforeach()
set(text "// Made by copy_assets.cmake: every asset beside the page.\nModule.dolveAssets = [${names}];\n")
if(EXISTS "${LIST}")
  file(READ "${LIST}" before)
endif()
if(NOT before STREQUAL text)
  file(WRITE "${LIST}" "${text}")
endif()
