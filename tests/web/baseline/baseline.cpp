// The yardstick of the page's start-up (make web-measure): the least an emscripten page built
// with the game's flags can do to show a frame, a board's 42 rectangles on a canvas.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

EM_JS(void, draw_board, (), {
  var c = document.getElementById('game');
  var ratio = window.devicePixelRatio || 1;
  c.width = Math.round(innerWidth * ratio);
  c.height = Math.round(innerHeight * ratio);
  var x = c.getContext('2d', {alpha : false});
  x.fillStyle = '#212121';
  x.fillRect(0, 0, c.width, c.height);
  var size = c.width / 7;
  for (var i = 0; i < 42; ++i) {
    x.fillStyle = [ '#e53935', '#fdd835', '#1e88e5' ][i % 3];
    x.fillRect((i % 7) * size + 2, Math.floor(i / 7) * size + 2, size - 4, size - 4);
  }
  window.firstFrameMs = performance.now();
  console.log('baseline: first frame at ' + Math.round(window.firstFrameMs) + ' ms');
});

int main() {
  emscripten_request_animation_frame(
      [](double, void*) -> EM_BOOL {
        draw_board();
        return EM_FALSE;
      },
      nullptr);
  return 0;
}
