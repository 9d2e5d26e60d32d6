# The top of the web build, included by the root CMakeLists.txt under emscripten: the game's
# libraries as on the desktop, engine/web in place of engine/sdl, and the page in
# DOLVE_WEB_DIR. The pictures, sounds and fonts are the native build's (DOLVE_NATIVE_ASSETS),
# because their generators run on this machine.

set(DOLVE_WEB_DIR "${CMAKE_SOURCE_DIR}/build-web" CACHE PATH "Where the page is put together")
set(DOLVE_NATIVE_ASSETS "${CMAKE_SOURCE_DIR}/build/assets" CACHE PATH "The native build's finished assets")

# Built for size: the page's code is downloaded before its first frame, and on a slow phone
# network its bytes are most of the wait. Measured on this build (app.wasm as sent, brotli):
# -O3 201 KB, -Os 200 KB when only linked so, -Oz 172 KB compiled so (first frame at 150 ms and
# 1.6 Mbit/s 1.81 s -> 1.67 s; no slower on localhost). emmalloc saved 2 KB more: not worth a
# second allocator's behaviour.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")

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
add_dependencies(dolve_page dolve_web_assets)
dolve_strict(dolve_engine dolve_app dolve_grid dolve_board dolve_scenes dolve_web dolve_page)

# Last, over the finished folder: content-hashed copies of the page's files, index.html and the
# manifest naming them, the service worker's lists of the build with its version, and a gzip
# and a brotli copy of every file that compresses, for the server to send. Quick when nothing
# changed.
# Debian's own python3, which has the modules the set-up installs (python3-brotli).
find_program(DOLVE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_custom_target(dolve_web_finish ALL
  COMMAND ${DOLVE_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/engine/web/finish_page.py --dir ${DOLVE_WEB_DIR}
          --worker ${CMAKE_CURRENT_SOURCE_DIR}/engine/web/worker.js --page ${CMAKE_CURRENT_SOURCE_DIR}/engine/web/index.html
          --manifest ${CMAKE_CURRENT_SOURCE_DIR}/engine/web/manifest.webmanifest --release ${PROJECT_VERSION}
  COMMENT "Finishing the page: hashed names, index.html, the offline lists, compressed copies"
  VERBATIM)
add_dependencies(dolve_web_finish dolve_page)

# The measuring yardstick (make web-measure): the smallest page with the same flags, built into
# build-emscripten/baseline/ so that it never ships with the game.
set(DOLVE_BASELINE_DIR "${CMAKE_BINARY_DIR}/baseline")
add_executable(dolve_baseline tests/web/baseline/baseline.cpp)
set_target_properties(dolve_baseline PROPERTIES
  OUTPUT_NAME baseline SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${DOLVE_BASELINE_DIR}")
target_link_options(dolve_baseline PRIVATE "-sENVIRONMENT=web" "-sALLOW_MEMORY_GROWTH=1" "-sFORCE_FILESYSTEM=1")
add_custom_command(TARGET dolve_baseline POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/tests/web/baseline/index.html" "${DOLVE_BASELINE_DIR}/index.html"
  VERBATIM)

# The native storage tests, run on the page's file system under node (make web-test): saves,
# loads, removals and set-asides must behave there as on a desktop. GoogleTest is built from
# the source Debian ships with it (libgtest-dev), with emscripten.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
add_executable(dolve_web_storage_tests EXCLUDE_FROM_ALL tests/engine/storage_test.cpp)
set_target_properties(dolve_web_storage_tests PROPERTIES
  OUTPUT_NAME storage_tests SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
  LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/engine/web/files.js")
target_include_directories(dolve_web_storage_tests PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_libraries(dolve_web_storage_tests PRIVATE dolve_engine gtest gtest_main)
target_link_options(dolve_web_storage_tests PRIVATE "-sENVIRONMENT=node" "-sALLOW_MEMORY_GROWTH=1" "-sEXIT_RUNTIME=1"
  # Compiled at once: node's fetch cannot read a file path, which the asynchronous start asks of it.
  "-sWASM_ASYNC_COMPILATION=0"
  "--pre-js=${CMAKE_CURRENT_SOURCE_DIR}/engine/web/files.js")
