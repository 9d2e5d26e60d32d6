# The top of the web build, included by the root CMakeLists.txt under emscripten: the game's
# libraries as on the desktop, engine/web in place of engine/sdl, and the page in
# DOLVE_WEB_DIR. The pictures, sounds and fonts are the native build's (DOLVE_NATIVE_ASSETS),
# because their generators run on this machine.

set(DOLVE_WEB_DIR "${CMAKE_SOURCE_DIR}/build-web" CACHE PATH "Where the page is put together")
set(DOLVE_NATIVE_ASSETS "${CMAKE_SOURCE_DIR}/build/assets" CACHE PATH "The native build's finished assets")

# nlohmann/json is header-only: the machine's copy serves, from a folder of its own so that no
# other system header comes with it.
find_path(NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH REQUIRED)
set(json_include "${CMAKE_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${json_include}")
file(CREATE_LINK "${NLOHMANN_INCLUDE}/nlohmann" "${json_include}/nlohmann" SYMBOLIC)
add_library(nlohmann_json INTERFACE)
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${json_include}")

add_subdirectory(engine)
add_subdirectory(app)
add_subdirectory(board)
add_subdirectory(scenes)
add_subdirectory(engine/web)

add_executable(dolve_page web_main.cpp)
set_target_properties(dolve_page PROPERTIES
  OUTPUT_NAME app SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${DOLVE_WEB_DIR}" LINK_DEPENDS "${DOLVE_WEB_LINK_DEPENDS}")
target_link_libraries(dolve_page PRIVATE dolve_scenes dolve_web)
target_include_directories(dolve_page PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_options(dolve_page PRIVATE ${DOLVE_WEB_LINK_OPTIONS})
add_dependencies(dolve_page dolve_web_assets dolve_web_page)
