# Every colour the pictures use, in one place. Templates refer to these as
# @NAME@; each picture's own colours are picked in CMakeLists.txt.

# Dark backdrop the game clears to (0.13, 0.13, 0.13).
set(BACKDROP "#212121")

# The six block colours: face and the darker lip under it. Red/green and
# blue/purple also differ a lot in lightness, so they survive colour blindness
# and greyscale; the symbols on each block do the rest.
set(DOLVE_COLOURS red orange yellow green blue purple)
set(COLOUR_red         "#DE3B36")
set(COLOUR_red_DARK    "#A82A26")
set(COLOUR_orange      "#F28A24")
set(COLOUR_orange_DARK "#BD6616")
set(COLOUR_yellow      "#F6C02C")
set(COLOUR_yellow_DARK "#C4931C")
set(COLOUR_green       "#44C35E")
set(COLOUR_green_DARK  "#2E9444")
set(COLOUR_blue        "#2D9CDB")
set(COLOUR_blue_DARK   "#1F73A8")
set(COLOUR_purple      "#7A42C4")
set(COLOUR_purple_DARK "#582E93")

# Buttons: face, pressed face, lip. Faces are dark or saturated enough for the
# white labels the game draws on them.
set(DOLVE_BUTTONS plain hot blue purple red)
set(BUTTON_plain        "#3E4A5C")
set(BUTTON_plain_OVER   "#333D4C")
set(BUTTON_plain_LIP    "#262E3A")
set(BUTTON_hot          "#E0407E")
set(BUTTON_hot_OVER     "#C23469")
set(BUTTON_hot_LIP      "#9E2553")
set(BUTTON_blue         "#2A78C8")
set(BUTTON_blue_OVER    "#2366AC")
set(BUTTON_blue_LIP     "#1A4F86")
set(BUTTON_purple       "#7A42C4")
set(BUTTON_purple_OVER  "#6837AA")
set(BUTTON_purple_LIP   "#4F2885")
set(BUTTON_red          "#D63A35")
set(BUTTON_red_OVER     "#B9302C")
set(BUTTON_red_LIP      "#932320")

# Square icon buttons: a quiet backing just lighter than the backdrop.
set(ICON_FACE  "#3A3A3A")
set(ICON_LIP   "#2A2A2A")
set(ICON_GLYPH "#F2F2F2")

# Share buttons, in the colours people expect of those services.
set(SHARE_twitter        "#1DA1F2")
set(SHARE_twitter_OVER   "#1483C8")
set(SHARE_twitter_LIP    "#0F6499")
set(SHARE_facebook       "#3B5998")
set(SHARE_facebook_OVER  "#2F4779")
set(SHARE_facebook_LIP   "#22345A")

# Achievement medal rims by tier, with their darker lips.
set(TIER_bronze      "#D08A4E")
set(TIER_bronze_DARK "#9C6234")
set(TIER_silver      "#C9D1DA")
set(TIER_silver_DARK "#8F99A6")
set(TIER_gold        "#F6C02C")
set(TIER_gold_DARK   "#C4931C")

# Faces of the medals, by kind of achievement.
set(MEDAL_dolver  "#3E4A5C")
set(MEDAL_combo   "#7A42C4")
set(MEDAL_score   "#1F73A8")
set(MEDAL_games   "#2E9444")
set(MEDAL_share   "#E0407E")
set(MEDAL_RIBBON      "#C23469")
set(MEDAL_RIBBON_DARK "#8E2450")
