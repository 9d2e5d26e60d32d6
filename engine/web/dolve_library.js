// The functions engine/web calls in the page (emscripten's --js-library). Each hands its
// arguments to the page's half of the backend, Module.dolvePage (page.js).

mergeInto(LibraryManager.library, {
  // A POST to the game's server; the answer goes back through dolve_fetch_done. The timeout
  // aborts the request, which then counts as no answer.
  dolve_fetch: function (id, url, body, headers, timeoutMs) {
    var h = {};
    UTF8ToString(headers).split('\n').forEach(function (line) {
      var i = line.indexOf(':');
      if (i > 0) h[line.slice(0, i).trim()] = line.slice(i + 1).trim();
    });
    var controller = new AbortController();
    var timer = setTimeout(function () { controller.abort(); }, timeoutMs);
    var done = function (status, text, error) {
      clearTimeout(timer);
      Module.ccall('dolve_fetch_done', null, ['number', 'number', 'string', 'string'], [id, status, text, error]);
    };
    fetch(UTF8ToString(url), {method: 'POST', headers: h, body: UTF8ToString(body), signal: controller.signal,
                              cache: 'no-store', credentials: 'omit', redirect: 'error'})
      .then(function (r) { return r.text().then(function (t) { done(r.status, t, ''); }); })
      .catch(function (e) { done(0, '', String((e && e.name) || 'failed')); });
  },
  dolve_page_option: function (name) {
    var v = Module.dolvePage.option(UTF8ToString(name));
    if (v === null) return 0;
    var size = lengthBytesUTF8(v) + 1;
    var p = _malloc(size);
    stringToUTF8(v, p, size);
    return p;
  },
  dolve_css_size: function (out) {
    var s = Module.dolvePage.cssSize();
    HEAP32[out >> 2] = s[0];
    HEAP32[(out >> 2) + 1] = s[1];
  },
  dolve_canvas_size: function (out) {
    var s = Module.dolvePage.canvasSize();
    HEAP32[out >> 2] = s[0];
    HEAP32[(out >> 2) + 1] = s[1];
  },
  dolve_set_view: function (scale, offsetX, offsetY, w, h) {
    Module.dolvePage.view = {scale: scale, offsetX: offsetX, offsetY: offsetY, w: w, h: h};
  },
  dolve_touch_first: function () {
    return Module.dolvePage.touchFirst() ? 1 : 0;
  },
  dolve_started: function () {
    Module.dolvePage.started();
  },
  dolve_measure: function (text, font, size, wrap, out) {
    var m = Module.dolvePage.measure(UTF8ToString(text), UTF8ToString(font), size, wrap);
    HEAPF32[out >> 2] = m[0];
    HEAPF32[(out >> 2) + 1] = m[1];
  },
  dolve_assets_version: function () {
    return Module.dolvePage.assetsVersion;
  },
  dolve_picture_id: function (file) {
    return Module.dolvePage.pictureId(UTF8ToString(file));
  },
  dolve_begin_frame: function (r, g, b, clipX, clipY, clipW, clipH) {
    Module.dolvePage.beginFrame(r, g, b, clipX, clipY, clipW, clipH);
  },
  dolve_end_frame: function () {
    Module.dolvePage.endFrame();
  },
  dolve_draw_image: function (id, hi, frame, frames, a, d, e, f, w, h, alpha, r, g, b) {
    Module.dolvePage.drawImage(id, hi, frame, frames, a, d, e, f, w, h, alpha, r, g, b);
  },
  dolve_draw_rect: function (a, d, e, f, w, h, r, g, b, alpha) {
    Module.dolvePage.drawRect(a, d, e, f, w, h, r, g, b, alpha);
  },
  dolve_draw_text: function (text, font, size, wrap, align, a, d, e, f, boxW, boxH, r, g, b, alpha) {
    Module.dolvePage.drawText(UTF8ToString(text), UTF8ToString(font), size, wrap, align, a, d, e, f, boxW, boxH,
                              r, g, b, alpha);
  },
  dolve_save_shot: function (path) {
    var error = Module.dolvePage.saveShot(UTF8ToString(path));
    var size = lengthBytesUTF8(error) + 1;
    var p = _malloc(size);
    stringToUTF8(error, p, size);
    return p;
  },
  dolve_load_sound: function (file) {
    return Module.dolvePage.loadSound(UTF8ToString(file));
  },
  dolve_play_sound: function (handle) {
    Module.dolvePage.playSound(handle);
  },
  dolve_vibrate: function () {
    Module.dolvePage.vibrate();
  },
  dolve_open_url: function (url) {
    Module.dolvePage.openUrl(UTF8ToString(url));
  },
  dolve_set_clipboard: function (text) {
    Module.dolvePage.setClipboard(UTF8ToString(text));
  },
  dolve_share_sheet: function (text, url) {
    return Module.dolvePage.shareSheet(UTF8ToString(text), UTF8ToString(url)) ? 1 : 0;
  },
});
