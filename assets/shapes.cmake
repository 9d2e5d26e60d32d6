# Small SVG fragments shared by several pictures. SVG has no includes, so the
# pieces live here and get pasted in through @NAME@; a fragment may itself use
# @NAME@ for its colours, which are set per picture in CMakeLists.txt.

# Block symbols, drawn white in a unit box (about -1..1) centred on the
# origin, at SYMBOL_OPACITY so they stay quiet. Each primary has its own
# shape; a secondary shows the two shapes of the primaries it is mixed from,
# so the blocks teach the colour mixing.
set(SYMBOL_OPACITY 0.42)
set(SYMBOL_CIRCLE   [=[<circle r="1"/>]=])
set(SYMBOL_SQUARE   [=[<rect x="-0.86" y="-0.86" width="1.72" height="1.72" rx="0.16"/>]=])
set(SYMBOL_TRIANGLE [=[<path d="M0 -1 L1 0.78 H-1 Z" stroke="#fff" stroke-width="0.24" stroke-linejoin="round"/>]=])

function(_dolve_symbol_pair out left right)
  set(${out} "<g transform=\"translate(-0.68 0) scale(0.6)\">${left}</g><g transform=\"translate(0.68 0) scale(0.6)\">${right}</g>" PARENT_SCOPE)
endfunction()

set(SYMBOL_red    "${SYMBOL_CIRCLE}")
set(SYMBOL_yellow "${SYMBOL_TRIANGLE}")
set(SYMBOL_blue   "${SYMBOL_SQUARE}")
_dolve_symbol_pair(SYMBOL_orange "${SYMBOL_CIRCLE}"   "${SYMBOL_TRIANGLE}")
_dolve_symbol_pair(SYMBOL_green  "${SYMBOL_TRIANGLE}" "${SYMBOL_SQUARE}")
_dolve_symbol_pair(SYMBOL_purple "${SYMBOL_CIRCLE}"   "${SYMBOL_SQUARE}")

# Greys out and dims whatever it is applied to: the "unavailable" and
# "signed out" frames reuse the live frame through it.
set(GREY_FILTER [=[<filter id="grey" color-interpolation-filters="sRGB"><feColorMatrix type="matrix" values="0.13 0.43 0.04 0 0.06  0.13 0.43 0.04 0 0.06  0.13 0.43 0.04 0 0.06  0 0 0 1 0"/></filter>]=])

# Digits as strokes in a 40 x 64 cell, so numbers need no font. Draw them
# inside a group with stroke set and fill="none"; round caps and joins keep
# them friendly.
set(DIGIT_0 [=[M6 20 A14 14 0 0 1 34 20 V44 A14 14 0 0 1 6 44 Z]=])
set(DIGIT_1 [=[M10 15 L23 6 V58]=])
set(DIGIT_2 [=[M7 19 A13 13 0 1 1 31 28 L7 58 H34]=])
set(DIGIT_3 [=[M8 6 H32 L19 24 A17 17 0 1 1 6 49]=])
set(DIGIT_5 [=[M32 6 H11 L9 29 A17 17 0 1 1 6 50]=])
set(DIGIT_ADVANCE 46)

# Sets <out> to the digits of <text>, centred on the origin.
function(dolve_number out text)
  string(LENGTH "${text}" count)
  math(EXPR x "-(${count} * ${DIGIT_ADVANCE} - (${DIGIT_ADVANCE} - 40)) / 2")
  set(svg "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${text}" ${i} 1 digit)
    if(NOT DEFINED DIGIT_${digit})
      message(FATAL_ERROR "No stroke glyph for digit '${digit}'")
    endif()
    string(APPEND svg "<path transform=\"translate(${x} -32)\" d=\"${DIGIT_${digit}}\"/>")
    math(EXPR x "${x} + ${DIGIT_ADVANCE}")
  endforeach()
  set(${out} "${svg}" PARENT_SCOPE)
endfunction()

# Medal behind every achievement: ribbon tails, a rim in the tier's colour
# (RIM, RIM_DARK) and a face (FACE).
set(MEDAL [=[<path d="M86 170 L64 248 L86 236 L102 252 L122 180 Z" fill="@MEDAL_RIBBON_DARK@"/>
  <path d="M170 170 L192 248 L170 236 L154 252 L134 180 Z" fill="@MEDAL_RIBBON@"/>
  <circle cx="128" cy="114" r="106" fill="@RIM_DARK@"/>
  <circle cx="128" cy="108" r="106" fill="@RIM@"/>
  <circle cx="128" cy="108" r="90" fill="@FACE@"/>]=])

# The medal's number (DIGITS, from dolve_number), white with a soft shadow.
set(MEDAL_NUMBER [=[<defs><g id="number" transform="translate(128 128)">@DIGITS@</g></defs>
  <use href="#number" y="4" fill="none" stroke="#000" stroke-opacity="0.25" stroke-width="18" stroke-linecap="round" stroke-linejoin="round"/>
  <use href="#number" fill="none" stroke="#fff" stroke-width="12" stroke-linecap="round" stroke-linejoin="round"/>]=])

# A game controller in a 74 x 74 box: body in CONTROLLER_BODY, d-pad and
# buttons cut out in CONTROLLER_HOLES.
set(CONTROLLER [=[<g fill="@CONTROLLER_BODY@">
      <rect x="13" y="23" width="48" height="22" rx="11"/>
      <circle cx="22" cy="42" r="10"/>
      <circle cx="52" cy="42" r="10"/>
    </g>
    <g fill="@CONTROLLER_HOLES@">
      <rect x="19" y="32" width="12" height="4" rx="1"/>
      <rect x="23" y="28" width="4" height="12" rx="1"/>
      <circle cx="47" cy="31.5" r="2.6"/>
      <circle cx="53" cy="37.5" r="2.6"/>
    </g>]=])
