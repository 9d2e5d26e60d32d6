// libFuzzer target: the headless script reader on any bytes, run against an engine with a
// button, a screen-wide touch handler, an alert and a share popup. Files are never written:
// "dump PATH" and "shot PATH" go nowhere.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/script.h"
#include "tests/support/fake_backend.h"

namespace {

std::string dataDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "dolve-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data())) dataDir = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::FakeBackend backend;
  engine::EngineConfig config;
  config.contentWidth = 640, config.contentHeight = 960;
  config.dataDir = dataDir;
  engine::Engine engine(config, backend);

  int pressed = 0;
  engine::ButtonDef def;
  def.normalImage = "button.png", def.pressedImage = "button_pressed.png";
  def.label = "Go";
  def.width = 200, def.height = 80;
  def.onEvent = [&](const engine::TouchEvent&) { ++pressed; };
  engine::Button& button = engine::Button::add(engine.stage().sceneLayer(), engine, def);
  button.x = 320, button.y = 480;
  engine.touches().addScreenHandler(engine.stage().sceneLayer(), [](const engine::TouchEvent&) {});
  engine.popups().alert(engine.tie(), "Title", "Message", {"One", "Two", "Three"});
  engine.popups().share(engine.tie(), {});

  std::ostringstream out, err;
  engine::ScriptRunner runner(
      engine, [](const std::string&) { return std::string(); }, out);
  runner.setFileWriter([](const std::string&, const std::string&) { return std::string(); });
  // Long waits only cost time here; every bound is tried all the same.
  runner.setMaxWait(5000);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  int code = runner.runAll(in, "fuzz", err);
  if (code != 0 && code != 2) std::abort();
  if (code == 2 && err.str().size() > 600) std::abort();  // a message stays readable
  return 0;
}
