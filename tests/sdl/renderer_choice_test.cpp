/*
 * Compares planRenderer and softwareGlName with tables of expected answers. The first turns facts
 * about a display into a plan for drawing; the second judges an OpenGL renderer by its name. The
 * inputs are written out here, so the tests themselves query no display.
 */
#include "engine/sdl/renderer_choice.h"

#include <gtest/gtest.h>

namespace {

using engine::sdl::planRenderer;
using engine::sdl::RendererFacts;
using engine::sdl::RendererPlan;

struct PlanCase {
  const char* what;
  // In the order the rows give them: SDL_RENDER_DRIVER set, an X server, its extensions, Mesa told
  // to use software, and an earlier probe's answer, true for software and {} for none.
  RendererFacts facts;
  RendererPlan expected;
};

TEST(RendererChoiceTest, SoftwareWhereOpenGlCanOnlyBeSoftwareAndAProbeOnlyWhereNothingSaysSo) {
  using E = std::vector<std::string>;
  // Rows with competing facts fix the precedence: SDL_RENDER_DRIVER beats Mesa's variable, which
  // in turn beats a remembered answer of hardware.
  const std::vector<PlanCase> cases = {
      {"Xvfb: no direct rendering", {false, true, E{"GLX", "MIT-SHM", "RANDR"}, false, {}}, RendererPlan::Software},
      {"an X server without GLX at all", {false, true, E{"MIT-SHM"}, false, {}}, RendererPlan::Software},
      {"a Mesa GPU's X server", {false, true, E{"GLX", "DRI2", "DRI3"}, false, {}}, RendererPlan::Probe},
      {"DRI2 only", {false, true, E{"GLX", "DRI2"}, false, {}}, RendererPlan::Probe},
      {"NVIDIA's driver", {false, true, E{"GLX", "NV-GLX", "NV-CONTROL"}, false, {}}, RendererPlan::Probe},
      {"a GPU server probed before: hardware", {false, true, E{"DRI3"}, false, false}, RendererPlan::Accelerated},
      {"a GPU server probed before: software", {false, true, E{"DRI3"}, false, true}, RendererPlan::Software},
      {"no DRI: a stale answer does not count", {false, true, E{"GLX"}, false, false}, RendererPlan::Software},
      {"Mesa told to draw in software", {false, true, E{"DRI3"}, true, false}, RendererPlan::Software},
      {"SDL_RENDER_DRIVER wins on Xvfb", {true, true, E{"GLX"}, false, {}}, RendererPlan::Asked},
      {"SDL_RENDER_DRIVER wins over Mesa's variable", {true, false, E{}, true, true}, RendererPlan::Asked},
      {"Wayland, never probed", {false, false, E{}, false, {}}, RendererPlan::Probe},
      {"Wayland, probed: software", {false, false, E{}, false, true}, RendererPlan::Software},
  };
  for (const auto& c : cases) EXPECT_EQ(planRenderer(c.facts), c.expected) << c.what;
}

TEST(RendererChoiceTest, MesasSoftwareRenderersAreToldFromHardwareByName) {
  // The AMD row contains "LLVM" yet is hardware, so that word alone can't decide; an empty name
  // counts as not software.
  const std::pair<const char*, bool> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"Software Rasterizer", true},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"", false},
  };
  for (auto [name, software] : cases) EXPECT_EQ(engine::sdl::softwareGlName(name), software) << name;
}

}  // namespace
