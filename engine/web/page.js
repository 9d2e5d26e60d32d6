// The page's half of the web backend, run before the game's code (emscripten's --pre-js).
// It reads the address, restores the documents folder from local storage, loads the fonts
// before the game starts, and keeps the canvas, the text layout, the pictures, the sounds and
// the input that engine/web asks for through dolve_library.js. What the first frame does not
// need (the other screens' pictures, the sounds, the offline copy) waits until it is drawn.
//
// Index: options, storage, assets, canvas, text, pictures, drawing, sounds, input, keys and
// Back, landscape, start-up, test hook.

/* global Module, FS, addRunDependency, removeRunDependency */

Module.dolvePage = (function () {
  'use strict';

  var params = new URLSearchParams(window.location.search);
  // "?headless" runs on the virtual clock, driven by a script, like `dolve --headless`.
  var headless = params.has('headless');
  var assetsDir = 'assets/';
  // An asset's address: its content-hashed name where the build gave it one (index.html's
  // table), so a browser may keep it for good and a new build changes only what changed.
  function assetUrl(file) {
    var path = assetsDir + file;
    return (Module.dolveFiles && Module.dolveFiles[path]) || path;
  }
  var page = {headless: headless, params: params, view: {scale: 1, offsetX: 0, offsetY: 0, w: 640, h: 960}};

  function warnOnce(key, text) {
    page.warned = page.warned || {};
    if (page.warned[key]) return;
    page.warned[key] = true;
    console.warn('dolve: ' + text);
  }

  // ---- options ------------------------------------------------------------------------
  page.option = function (name) { return params.has(name) ? params.get(name) : null; };

  // ---- storage: the documents folder, one local-storage key per file --------------------
  var dataDir = '/data';
  var keyPrefix = 'dolve/';
  // The analytics lines kept in the browser; older ones go first.
  var analyticsLines = 500;
  var storageOk = (function () {
    try {
      return !headless && !!window.localStorage;
    } catch (e) {
      return false;
    }
  })();

  function storeFile(path) {
    if (!storageOk || path.indexOf(dataDir + '/') !== 0) return;
    var name = path.slice(dataDir.length + 1);
    if (name.indexOf('/') >= 0 || /\.tmp(\.\d+-\d+)?$/.test(name)) return;  // a save's temporary file
    var text;
    try {
      text = FS.readFile(path, {encoding: 'utf8'});
    } catch (e) {
      return;  // gone again already
    }
    if (name === 'analytics.jsonl') {
      var lines = text.split('\n').filter(function (l) { return l.length > 0; });
      if (lines.length > analyticsLines) {
        text = lines.slice(lines.length - analyticsLines).join('\n') + '\n';
        // Trimmed outside the file system's own call, which is still writing.
        Promise.resolve().then(function () {
          try { FS.writeFile(path, text); } catch (e) { /* kept in storage anyway */ }
        });
      }
    }
    try {
      window.localStorage.setItem(keyPrefix + name, text);
    } catch (e) {
      warnOnce('storage', 'cannot keep ' + name + ' in local storage (' + e.message + '); it lasts only while the page is open');
    }
  }

  function forgetFile(path) {
    if (!storageOk || path.indexOf(dataDir + '/') !== 0) return;
    try { window.localStorage.removeItem(keyPrefix + path.slice(dataDir.length + 1)); } catch (e) { /* nothing kept */ }
  }

  function restoreFolder() {
    FS.mkdirTree(dataDir);
    if (!storageOk) return;
    for (var i = 0; i < window.localStorage.length; ++i) {
      var key = window.localStorage.key(i);
      if (key.indexOf(keyPrefix) !== 0) continue;
      var name = key.slice(keyPrefix.length);
      if (!name || name.indexOf('/') >= 0) continue;
      FS.writeFile(dataDir + '/' + name, window.localStorage.getItem(key));
    }
    // Saves are atomic renames of a temporary file; appends end with a close. The file
    // system's own calls are wrapped, since its tracking hooks exist only in debug builds.
    var rename = FS.rename, close = FS.close, unlink = FS.unlink;
    var busy = false;  // reading a file back closes it too
    function quietly(fn) {
      if (busy) return;
      busy = true;
      try { fn(); } finally { busy = false; }
    }
    FS.rename = function (from, to) {
      rename(from, to);
      quietly(function () { storeFile(to); forgetFile(from); });
    };
    FS.close = function (stream) {
      var path = stream.path, writing = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      close(stream);
      if (path && writing) quietly(function () { storeFile(path); });
    };
    FS.unlink = function (path) {
      unlink(path);
      quietly(function () { forgetFile(path); });
    };
  }

  // One tab of the page plays at a time: two would write each other's progress over in local
  // storage. The playing tab holds a Web Lock for as long as it is open; another one says so,
  // and starts (reading the progress afresh) once that tab is closed.
  function ownStorage(start) {
    if (!storageOk || !navigator.locks) {
      start();
      return;
    }
    var forever = function () { return new Promise(function () {}); };
    navigator.locks.request('dolve-storage', {ifAvailable: true}, function (lock) {
      if (lock) {
        start();
        return forever();
      }
      var m = document.getElementById('message'), loading = document.getElementById('loading');
      if (loading) loading.classList.add('done');
      if (m) {
        m.textContent = 'Dolve is already open in another tab or window. Close it to play here.';
        m.style.display = 'block';
      }
      return navigator.locks.request('dolve-storage', function () {
        if (m) m.style.display = 'none';
        if (loading) loading.classList.remove('done');
        start();
        return forever();
      });
    });
  }

  // ---- assets: the fonts, loaded before the game starts -----------------------------------
  var assetList = Module.dolveAssets || [];
  var fontFiles = assetList.filter(function (f) { return /\.woff2$/.test(f); });
  var fontMetrics = {};  // by family: ascent and descent per unit of size
  // Faces the page leaves to the browser: the stock counts are in its bold system font.
  var systemFaces = {'DejaVuSans-Bold': 'bold %px sans-serif'};

  function loadFonts() {
    return Promise.all(fontFiles.map(function (file) {
      var family = file.replace(/\.woff2$/, '');
      var face = new FontFace(family, 'url(' + assetUrl(file) + ')');
      return face.load().then(function (loaded) {
        document.fonts.add(loaded);
      }, function (e) {
        warnOnce('font:' + family, 'cannot load font ' + file + ' (' + e + '); its texts use a fallback');
      });
    }));
  }

  // ---- canvas -----------------------------------------------------------------------------
  var canvas = null, ctx = null;
  var measureCtx = document.createElement('canvas').getContext('2d');

  function fitCanvas() {
    if (!canvas) return;
    var ratio = window.devicePixelRatio || 1;
    var cssW = Math.max(1, window.innerWidth), cssH = Math.max(1, window.innerHeight);
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
    var w = Math.max(1, Math.round(cssW * ratio)), h = Math.max(1, Math.round(cssH * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      page.resized = true;
    }
  }

  // The page's shape the game is laid out for at start. A phone opened on its side is laid out
  // upright, as it will be held to play (the notice asks for it), so turned back it fills the
  // screen.
  page.cssSize = function () {
    var w = Math.max(1, window.innerWidth), h = Math.max(1, window.innerHeight);
    return phoneSideways() ? [h, w] : [w, h];
  };
  page.canvasSize = function () { fitCanvas(); return [canvas.width, canvas.height]; };

  // ---- text -------------------------------------------------------------------------------
  function fontCss(family, px) {
    var system = systemFaces[family];
    return system ? system.replace('%', px) : px + 'px "' + family + '", sans-serif';
  }

  function metrics(family) {
    var m = fontMetrics[family];
    if (m) return m;
    measureCtx.font = fontCss(family, 100);
    var t = measureCtx.measureText('Hg');
    var ascent = t.fontBoundingBoxAscent, descent = t.fontBoundingBoxDescent;
    if (!(ascent > 0)) ascent = 80, descent = 20;
    m = {ascent: ascent / 100, descent: descent / 100};
    if (systemFaces[family] || document.fonts.check(fontCss(family, 100))) fontMetrics[family] = m;
    return m;
  }

  function widthOf(text, family, size) {
    measureCtx.font = fontCss(family, size);
    return measureCtx.measureText(text).width;
  }

  // Lines broken at the wrap width (0: only at line breaks), greedily by words.
  function layoutLines(text, family, size, wrap) {
    var out = [];
    text.split('\n').forEach(function (paragraph) {
      if (!(wrap > 0)) { out.push(paragraph); return; }
      var line = '';
      paragraph.split(' ').forEach(function (word) {
        var next = line.length ? line + ' ' + word : word;
        if (line.length && widthOf(next, family, size) > wrap) {
          out.push(line);
          line = word;
        } else {
          line = next;
        }
      });
      out.push(line);
    });
    return out;
  }

  function lineHeight(family, size) {
    var m = metrics(family);
    return Math.ceil((m.ascent + m.descent) * size);
  }

  // The size as the engine lays it out: one line as wide as its ink, lines as wide as the wrap.
  page.measure = function (text, family, size, wrap) {
    var multi = wrap > 0 || text.indexOf('\n') >= 0;
    var lh = lineHeight(family, size);
    if (!multi) return [Math.ceil(widthOf(text, family, size)), lh];
    var lines = layoutLines(text, family, size, wrap);
    var widest = 0;
    lines.forEach(function (l) { widest = Math.max(widest, widthOf(l, family, size)); });
    return [wrap > 0 ? wrap : Math.ceil(widest), lines.length * lh];
  };

  // Device pixels per content unit at start (engine/web/fit.h decides what is visible).
  page.initialScale = function () {
    var ratio = window.devicePixelRatio || 1;
    var w = window.innerWidth * ratio, h = window.innerHeight * ratio;
    // A phone's page is covered by the 640 by 960 area; a wider one shows all of it.
    return window.innerWidth > 0.75 * window.innerHeight ? Math.min(w / 640, h / 960) : Math.max(w / 640, h / 960);
  };

  // ---- pictures -----------------------------------------------------------------------------
  var pictures = [];      // by id: {file, lo, hi, state}
  var pictureIds = {};    // by file
  var derived = new Map();  // frames and tinted copies, oldest first
  var derivedLimit = 400;
  page.assetsVersion = 0;

  function variantName(file, hi) {
    if (!hi) return file;
    var dot = file.lastIndexOf('.');
    return dot < 0 ? file + '@2x' : file.slice(0, dot) + '@2x' + file.slice(dot);
  }

  // Loads one variant; resolves when it is ready or known to be missing.
  function loadVariant(p, hi) {
    var slot = hi ? 'hi' : 'lo';
    if (p[slot + 'State']) return p[slot + 'Promise'];
    p[slot + 'State'] = 'loading';
    var img = new Image();
    img.decoding = 'async';
    p[slot + 'Promise'] = new Promise(function (resolve) {
      img.onload = function () {
        p[slot] = img;
        p[slot + 'State'] = 'ready';
        page.assetsVersion++;
        resolve();
      };
      img.onerror = function () {
        p[slot + 'State'] = 'missing';
        if (!hi) warnOnce('picture:' + p.file, 'cannot load picture ' + assetsDir + p.file);
        else loadVariant(p, false);
        page.assetsVersion++;
        resolve();
      };
      img.src = assetUrl(variantName(p.file, hi));
    });
    return p[slot + 'Promise'];
  }

  page.pictureId = function (file) {
    if (pictureIds[file] !== undefined) return pictureIds[file];
    var id = pictures.length;
    pictures.push({file: file});
    pictureIds[file] = id;
    return id;
  };

  // The best loaded variant for the resolution in use, starting to load what is missing. A
  // frame drawn while a picture it wants is still on its way is not yet the first frame.
  var frameComplete = true;
  page.drawnPictures = {};  // every picture file a frame has drawn, for the test hook
  function pictureFor(id, hi) {
    var p = pictures[id];
    if (!p) return null;
    page.drawnPictures[p.file] = true;
    var wanted = hi && p.hiState !== 'missing' ? 'hiState' : 'loState';
    if (p[wanted] !== 'ready' && p[wanted] !== 'missing') frameComplete = false;
    if (hi) {
      loadVariant(p, true);
      if (p.hi) return p.hi;
      if (p.hiState === 'missing') { loadVariant(p, false); return p.lo || null; }
      return p.lo || null;
    }
    loadVariant(p, false);
    return p.lo || p.hi || null;
  }

  function remember(key, value) {
    derived.set(key, value);
    if (derived.size > derivedLimit) derived.delete(derived.keys().next().value);
    return value;
  }

  // Frame n (from 0) of a sheet of frames stacked top to bottom, as its own canvas, so that
  // filtering never blends in a line of the neighbouring frame.
  function frameOf(img, id, n, frames) {
    if (frames <= 1) return img;
    var key = 'f' + id + '|' + img.naturalWidth + '|' + n + '|' + frames;
    var c = derived.get(key);
    if (c) return c;
    var h = Math.floor(img.naturalHeight / frames);
    if (h <= 0) return null;
    c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = h;
    c.getContext('2d').drawImage(img, 0, n * h, img.naturalWidth, h, 0, 0, img.naturalWidth, h);
    return remember(key, c);
  }

  // A copy with every pixel's colour multiplied by the tint, alpha kept.
  function tinted(source, key, r, g, b) {
    if (r >= 1 && g >= 1 && b >= 1) return source;
    var k = 't' + key + '|' + Math.round(r * 255) + ',' + Math.round(g * 255) + ',' + Math.round(b * 255);
    var c = derived.get(k);
    if (c) return c;
    c = document.createElement('canvas');
    c.width = source.naturalWidth || source.width;
    c.height = source.naturalHeight || source.height;
    var x = c.getContext('2d');
    x.drawImage(source, 0, 0);
    x.globalCompositeOperation = 'multiply';
    x.fillStyle = rgb(r, g, b);
    x.fillRect(0, 0, c.width, c.height);
    x.globalCompositeOperation = 'destination-in';
    x.drawImage(source, 0, 0);
    return remember(k, c);
  }

  // Every other screen's pictures, one after another, once the first frame is drawn, so that
  // they are there when their screens open.
  function loadOtherPictures() {
    var hi = page.initialScale() >= 1.5;
    // The home-screen icons are the browser's, not the game's; an achievement's picture comes
    // when its screen first draws it, as in the native game: most are never earned.
    var files = assetList.filter(function (f) {
      return /\.png$/.test(f) && f.indexOf('@2x.') < 0 && f.indexOf('app_icon') !== 0 && f.indexOf('achievement_') !== 0;
    });
    var left = files.length;
    var next = function () {
      if (!files.length) return;
      loadVariant(pictures[page.pictureId(files.shift())], hi).then(function () {
        if (--left === 0) page.otherPicturesLoaded = true;
        next();
      });
    };
    if (!left) page.otherPicturesLoaded = true;
    for (var i = 0; i < 4; ++i) next();
  }

  // ---- drawing ------------------------------------------------------------------------------
  function channel(v) { return Math.round(Math.min(1, Math.max(0, v)) * 255); }
  function rgb(r, g, b) { return 'rgb(' + channel(r) + ',' + channel(g) + ',' + channel(b) + ')'; }
  function rgba(r, g, b, a) { return 'rgba(' + channel(r) + ',' + channel(g) + ',' + channel(b) + ',' + Math.min(1, Math.max(0, a)) + ')'; }

  page.beginFrame = function (r, g, b, clipX, clipY, clipW, clipH) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';
    ctx.fillStyle = rgb(r, g, b);
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.save();
    ctx.beginPath();
    ctx.rect(clipX, clipY, clipW, clipH);
    ctx.clip();
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
  };

  page.endFrame = function () {
    ctx.restore();
    var complete = frameComplete;
    frameComplete = true;
    if (page.firstFrameMs === null && complete) {
      page.firstFrameMs = performance.now();
      console.log('dolve: first frame at ' + Math.round(page.firstFrameMs) + ' ms');
      firstFrameDrawn();
    }
  };

  page.drawImage = function (id, hi, frame, frames, a, d, e, f, w, h, alpha, r, g, b) {
    var img = pictureFor(id, hi);
    if (!img) return;
    var source = frameOf(img, id, frame, frames);
    if (!source) return;
    source = tinted(source, id + '|' + img.naturalWidth + '|' + frame + '|' + frames, r, g, b);
    ctx.setTransform(a, 0, 0, d, e, f);
    ctx.globalAlpha = alpha;
    ctx.drawImage(source, -w / 2, -h / 2, w, h);
  };

  page.drawRect = function (a, d, e, f, w, h, r, g, b, alpha) {
    ctx.setTransform(a, 0, 0, d, e, f);
    ctx.globalAlpha = 1;
    ctx.fillStyle = rgba(r, g, b, alpha);
    ctx.fillRect(-w / 2, -h / 2, w, h);
  };

  // A text block of boxW x boxH content units centred on the placement's origin. The font is
  // set at the size it is shown at on the device, so the glyphs are drawn crisp.
  page.drawText = function (text, family, size, wrap, align, a, d, e, f, boxW, boxH, r, g, b, alpha) {
    var k = Math.abs(d);
    if (!(k > 0) || !(Math.abs(a) > 0)) return;
    ctx.setTransform(a / k, 0, 0, d / k, e, f);
    ctx.globalAlpha = 1;
    ctx.fillStyle = rgba(r, g, b, alpha);
    ctx.font = fontCss(family, size * k);
    ctx.textBaseline = 'alphabetic';
    var multi = wrap > 0 || text.indexOf('\n') >= 0;
    var lines = multi ? layoutLines(text, family, size, wrap) : [text];
    var m = metrics(family), lh = lineHeight(family, size);
    var x = 0;
    ctx.textAlign = 'center';
    if (multi && align === 0) ctx.textAlign = 'left', x = -boxW / 2;
    if (multi && align === 2) ctx.textAlign = 'right', x = boxW / 2;
    var top = -(lines.length * lh) / 2;
    for (var i = 0; i < lines.length; ++i) {
      var baseline = top + i * lh + (lh - (m.ascent + m.descent) * size) / 2 + m.ascent * size;
      ctx.fillText(lines[i], x * k, baseline * k);
    }
  };

  // ---- sounds (Web Audio), vibration, addresses -------------------------------------------
  var audio = null;
  var sounds = [];  // by handle: {file, buffer}
  var soundFiles = {};  // by file: the promise of its decoded buffer, shared by every handle
  var soundsWaiting = [];  // loads asked for before the first frame
  var soundsHeld = [];  // plays asked for before the first gesture: {handle, at}
  var heldSoundMs = 500;  // a held play older than this is not worth hearing late
  page.soundsStarted = 0;

  // The audio context is made at the first gesture, which must start it anyway: made earlier it
  // holds up the page (a browser may take a long while to open the audio device).
  function audioContext() {
    if (audio || headless) return audio;
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) { warnOnce('audio', 'this browser has no Web Audio; the game plays without sound'); return null; }
    audio = new Ctx();
    sounds.forEach(decodeSound);
    return audio;
  }

  // Plays what the first gesture set off, once sound is on and the sound is decoded.
  function playHeld() {
    if (!audio || audio.state !== 'running') return;
    var now = performance.now();
    var held = soundsHeld;
    soundsHeld = [];
    held.forEach(function (h) {
      if (now - h.at >= heldSoundMs) return;
      if (sounds[h.handle].buffer) page.playSound(h.handle);
      else soundsHeld.push(h);  // still decoding
    });
  }

  // Browsers start sound only on a gesture they count as one (a touch's end, a click, a key;
  // not a touch's start). A sound the gesture itself set off is played once sound is on.
  function unlockAudio() {
    var a = audioContext();
    if (!a || a.state !== 'suspended') return;
    a.resume().then(playHeld, function () { /* still not allowed; the next gesture tries again */ });
  }

  // The bytes come after the first frame; they are decoded once there is an audio context.
  function fetchSound(s) {
    if (headless) return;
    if (!soundFiles[s.file]) {
      soundFiles[s.file] = {bytes: fetch(assetUrl(s.file)).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.arrayBuffer();
      })};
    }
    s.fetched = true;
    decodeSound(s);
  }

  function decodeSound(s) {
    var f = soundFiles[s.file];
    if (!audio || !f || !s.fetched) return;
    if (!f.buffer) {
      f.buffer = f.bytes.then(function (bytes) {
        // decodeAudioData takes the bytes over: a copy keeps them for another handle's file.
        return new Promise(function (resolve, reject) { audio.decodeAudioData(bytes.slice(0), resolve, reject); });
      });
    }
    f.buffer.then(function (buffer) { s.buffer = buffer; playHeld(); }, function (e) {
      warnOnce('sound:' + s.file, 'cannot load sound ' + assetsDir + s.file + ' (' + e + ')');
    });
  }

  page.loadSound = function (file) {
    var handle = sounds.length;
    // The page has each sound as MP3 (a tenth of the WAV's bytes), under the same name.
    var mp3 = file.replace(/\.wav$/i, '.mp3');
    var s = {file: assetList.indexOf(mp3) >= 0 ? mp3 : file, buffer: null};
    sounds.push(s);
    if (page.firstFrameMs === null) soundsWaiting.push(s);
    else fetchSound(s);
    return handle;
  };

  page.playSound = function (handle) {
    var s = sounds[handle];
    if (!s || headless) return;
    if (!audio || audio.state !== 'running' || !s.buffer) {
      if (!audio || audio.state !== 'running') {
        var now = performance.now();
        soundsHeld = soundsHeld.filter(function (h) { return now - h.at < heldSoundMs; });
        soundsHeld.push({handle: handle, at: now});
      }
      return;
    }
    page.soundsStarted++;
    var node = audio.createBufferSource();
    node.buffer = s.buffer;
    node.connect(audio.destination);
    node.start();
  };

  page.vibrate = function () {
    if (!headless && navigator.vibrate) navigator.vibrate(200);
  };

  page.openUrl = function (url) {
    if (headless) return;
    // Only web pages: an address from anywhere else never runs script in the game's page.
    if (!/^https?:\/\//i.test(url)) { warnOnce('url:' + url, 'not opening ' + url + ': not a web address'); return; }
    var w = window.open(url, '_blank', 'noopener,noreferrer');
    if (!w) warnOnce('popup', 'the browser blocked opening ' + url);
  };

  // The clipboard: the asynchronous call where the page is a secure context (127.0.0.1,
  // https), the older copy command otherwise (a phone reaching the computer by its address).
  page.setClipboard = function (text) {
    if (headless) return;
    if (navigator.clipboard && navigator.clipboard.writeText && window.isSecureContext) {
      navigator.clipboard.writeText(text).catch(function () { warnOnce('clipboard', 'the browser refused the clipboard'); });
      return;
    }
    var area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    try { document.execCommand('copy'); } catch (e) { warnOnce('clipboard', 'the browser refused the clipboard'); }
    document.body.removeChild(area);
  };

  // The browser's own share sheet (phones have one); called while the player's touch on
  // "Post" is being handled, as browsers require.
  page.shareSheet = function (text, url) {
    if (headless || !navigator.share) return false;
    var post = url ? {text: text, url: url} : {text: text};
    if (navigator.canShare && !navigator.canShare(post)) return false;
    navigator.share(post).catch(function () { /* the player closed the sheet */ });
    return true;
  };

  // ---- input: one finger (or the mouse), application events ------------------------------
  var finger = null, mouseDown = false;
  var Phase = {began: 0, moved: 1, ended: 2, cancelled: 3};

  function send(phase, clientX, clientY) {
    var rect = canvas.getBoundingClientRect();
    var sx = rect.width > 0 ? canvas.width / rect.width : 1, sy = rect.height > 0 ? canvas.height / rect.height : 1;
    Module._dolve_touch(phase, (clientX - rect.left) * sx, (clientY - rect.top) * sy);
  }

  function followed(list) {
    for (var i = 0; i < list.length; ++i) if (list[i].identifier === finger) return list[i];
    return null;
  }

  function cancelTouch() {
    if (finger === null && !mouseDown) return;
    finger = null, mouseDown = false;
    Module._dolve_touch(Phase.cancelled, 0, 0);
  }

  function listen() {
    var opts = {passive: false};
    canvas.addEventListener('touchstart', function (e) {
      e.preventDefault();
      // The game follows one finger; a second one is ignored until the first is lifted.
      if (finger !== null || mouseDown) return;
      var t = e.changedTouches[0];
      finger = t.identifier;
      send(Phase.began, t.clientX, t.clientY);
    }, opts);
    canvas.addEventListener('touchmove', function (e) {
      e.preventDefault();
      var t = followed(e.changedTouches);
      if (t) send(Phase.moved, t.clientX, t.clientY);
    }, opts);
    canvas.addEventListener('touchend', function (e) {
      e.preventDefault();
      unlockAudio();
      var t = followed(e.changedTouches);
      if (!t) return;
      finger = null;
      send(Phase.ended, t.clientX, t.clientY);
    }, opts);
    canvas.addEventListener('touchcancel', function (e) {
      if (followed(e.changedTouches)) cancelTouch();
    }, opts);
    canvas.addEventListener('mousedown', function (e) {
      if (e.button !== 0 || finger !== null || mouseDown) return;
      e.preventDefault();
      mouseDown = true;
      send(Phase.began, e.clientX, e.clientY);
    });
    window.addEventListener('mousemove', function (e) {
      if (mouseDown) send(Phase.moved, e.clientX, e.clientY);
    });
    window.addEventListener('mouseup', function (e) {
      if (e.button !== 0 || !mouseDown) return;
      mouseDown = false;
      send(Phase.ended, e.clientX, e.clientY);
    });
    // The wheel, or two fingers on a touchpad, scrolls the game's lists; the page never scrolls.
    canvas.addEventListener('wheel', function (e) {
      e.preventDefault();
      var rect = canvas.getBoundingClientRect();
      var sy = rect.height > 0 ? canvas.height / rect.height : 1;
      if (e.deltaMode === 1) Module._dolve_wheel(e.deltaY, 1);
      else if (e.deltaMode === 2) Module._dolve_wheel(e.deltaY * canvas.height, 0);
      else Module._dolve_wheel(e.deltaY * sy, 0);
    }, opts);
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    // Safari's pinch and double-tap zoom.
    document.addEventListener('gesturestart', function (e) { e.preventDefault(); });
    document.addEventListener('dblclick', function (e) { e.preventDefault(); });
    ['pointerup', 'click', 'keydown'].forEach(function (name) { window.addEventListener(name, unlockAudio); });
    listenToKeys();
    listenToBack();
    watchOrientation();
    window.addEventListener('blur', cancelTouch);
    window.addEventListener('resize', function () { fitCanvas(); watchOrientation(); });
    document.addEventListener('visibilitychange', function () {
      if (document.hidden) cancelTouch();
      Module._dolve_visibility(document.hidden ? 1 : 0);
    });
    window.addEventListener('pagehide', function () { Module._dolve_exiting(); });
  }

  // ---- keys and Back ----------------------------------------------------------------------------
  // A key press as the engine reads one ("ctrl+shift+p"), or null for keys the game leaves to
  // the browser: F11 and the system's shortcuts are the browser's.
  function keyText(e) {
    if (e.metaKey || e.key === 'F11') return null;
    var named = {Escape: 'escape', ' ': 'space', Spacebar: 'space', Enter: 'enter', Backspace: 'backspace', Tab: 'tab',
                 ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down', Left: 'left', Right: 'right',
                 Up: 'up', Down: 'down', Esc: 'escape'};
    var name = named[e.key];
    if (!name && /^F([1-9]|1[0-2])$/.test(e.key)) name = e.key.toLowerCase();
    if (!name && /^[a-z0-9]$/i.test(e.key)) name = e.key.toLowerCase();
    if (!name && /^Digit[0-9]$/.test(e.code)) name = e.code.slice(5);
    if (!name) return null;
    return (e.ctrlKey ? 'ctrl+' : '') + (e.shiftKey ? 'shift+' : '') + (e.altKey ? 'alt+' : '') + name;
  }

  // Hands a press to the game; true when the game used it.
  function pressKey(text) {
    return Module.ccall('dolve_key', 'number', ['string'], [text]) !== 0;
  }

  // A character the keyboard typed ("é", "A", "?"): e.key is one character then, whatever the
  // layout; a text field takes it.
  function typeText(e) {
    if (e.ctrlKey || e.metaKey || e.altKey || Array.from(e.key).length !== 1) return false;
    return Module.ccall('dolve_text', 'number', ['string'], [e.key]) !== 0;
  }

  function listenToKeys() {
    window.addEventListener('keydown', function (e) {
      if (e.repeat) return;
      var typed = typeText(e);
      var text = keyText(e);
      if ((text && pressKey(text)) || typed) e.preventDefault();
    });
  }

  // The browser's Back is the game's back gesture: the page keeps one history entry of its own
  // in front, and Back taking it away is Escape. When the game has no use for it (the menu at
  // rest), Back goes on and leaves the page. The entry is made at the first gesture, since a
  // browser skips entries a page made before the player touched it.
  var backArmed = false, leaving = false;
  function armBack() {
    if (backArmed || leaving || !window.history || !history.pushState) return;
    backArmed = true;
    history.pushState({dolve: 'game'}, '');
  }

  // Back is Escape to the game (dolve_back); only where Escape does nothing on the menu at rest
  // does it leave the page. Anywhere else (a tutorial, a round's end) the page stays, nothing lost.
  function listenToBack() {
    // Reloaded in front of its own entry: that entry is still the one Back takes away.
    if (window.history && history.state && history.state.dolve === 'game') backArmed = true;
    ['pointerup', 'touchend', 'keydown', 'click'].forEach(function (name) { window.addEventListener(name, armBack); });
    window.addEventListener('popstate', function (e) {
      if (leaving || (e.state && e.state.dolve === 'game')) return;
      backArmed = false;
      cancelTouch();
      if (Module._dolve_back() !== 0) {
        leaving = true;
        history.back();
      } else {
        armBack();
      }
    });
  }

  // ---- landscape -------------------------------------------------------------------------------
  // A phone on its side shows the game as a narrow column: a notice asks for it upright, and a
  // running round pauses, as when the page loses focus. A phone is a page played by touch
  // first (not a laptop that also has a touch screen) whose short side is a phone's; a tablet
  // on its side shows the whole game large enough.
  var phoneShortSide = 600;  // CSS pixels
  page.sideways = false;
  // Played by touch first: a phone or a tablet, not a laptop that also has a touch screen.
  page.touchFirst = function () { return !!(window.matchMedia && matchMedia('(pointer: coarse)').matches); };
  function phoneSideways() {
    var touch = page.touchFirst();
    return touch && window.innerWidth > window.innerHeight && window.innerHeight < phoneShortSide;
  }
  function watchOrientation() {
    var sideways = phoneSideways();
    if (sideways === page.sideways) return;
    page.sideways = sideways;
    var notice = document.getElementById('upright');
    if (notice) notice.className = sideways ? 'shown' : '';
    if (sideways) cancelTouch();
    Module._dolve_focus(sideways ? 0 : 1);
  }

  // ---- start-up -------------------------------------------------------------------------------
  page.firstFrameMs = null;

  // The fonts load while the game's code is still downloading and compiling; the game starts
  // once they are in, since its layout measures texts from the first scene on. Pictures come
  // as the screens draw them; the first screen's were asked for by index.html.
  var assetsReady = loadFonts();

  // The first frame is on the canvas: the loading screen goes, and what the first frame did
  // not need comes now.
  function firstFrameDrawn() {
    var loading = document.getElementById('loading');
    if (loading) loading.className = 'done';
    setTimeout(function () {
      soundsWaiting.forEach(fetchSound);
      soundsWaiting = [];
      loadOtherPictures();
      keepOffline();
    }, 0);
  }

  // The service worker keeps this build for playing offline; only a secure page (https,
  // localhost) may have one.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    // It keeps the pictures of the ratio this screen draws (see loadOtherPictures).
    navigator.serviceWorker.register(page.initialScale() >= 1.5 ? 'sw.js?hi=1' : 'sw.js').catch(function (e) {
      warnOnce('worker', 'cannot keep the game for offline play (' + e + ')');
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    Module.dolveFixFiles();  // before the folder is restored and its saves are followed
    canvas = Module.canvas || document.getElementById('game');
    ctx = canvas.getContext('2d', {alpha: false});
    fitCanvas();
    addRunDependency('dolve-storage');
    ownStorage(function () {
      restoreFolder();
      removeRunDependency('dolve-storage');
    });
    addRunDependency('dolve-assets');
    assetsReady.then(function () {
      fontFiles.forEach(function (f) { metrics(f.replace(/\.woff2$/, '')); });
      listen();
      removeRunDependency('dolve-assets');
    });
  });

  // ---- the test hook ----------------------------------------------------------------------------
  // window.dolve.script(text) runs headless-script lines on the virtual clock (with ?headless);
  // every "dump -" line is kept in window.dolve.dumps and logged as "dolve-dump {...}".
  var hook = window.dolve = window.dolve || {};
  hook.headless = headless;
  hook.dumps = [];
  hook.ready = false;
  hook.script = function (text) {
    if (!hook.ready) return {ok: false, error: 'the game has not started yet'};
    var result = JSON.parse(Module.ccall('dolve_script', 'string', ['string'], [String(text)]));
    (result.dumps || []).forEach(function (d) {
      hook.dumps.push(d);
      console.log('dolve-dump ' + d);
    });
    return result;
  };
  // The game is running: the hook answers, and a headless page runs its address's script.
  page.started = function () {
    hook.ready = true;
    var lines = page.option('script');
    if (!headless || !lines) return;
    setTimeout(function () {
      var r = hook.script(lines);
      if (r.ok) console.log('dolve: the script of the address ran');
      else console.error('dolve: the script of the address stopped at line ' + r.line + ': ' + r.error + ': ' + r.text);
    }, 0);
  };
  hook.frame = function () {
    if (!hook.ready) return {ok: false, error: 'the game has not started yet'};
    return JSON.parse(Module.ccall('dolve_frame', 'string', [], []));
  };
  hook.firstFrameMs = function () { return page.firstFrameMs; };
  hook.soundsStarted = function () { return page.soundsStarted; };
  hook.drawnPictures = function () { return Object.keys(page.drawnPictures).sort(); };
  hook.otherPicturesLoaded = function () { return !!page.otherPicturesLoaded; };
  // The record of the round last ended (what its score is checked by), or '' before one.
  hook.roundRecord = function () { return Module.ccall('dolve_round_record', 'string', [], []); };
  hook.view = function () { return page.view; };
  // Where a point of the content area is on the page, in CSS pixels.
  hook.toPage = function (x, y) {
    var rect = canvas.getBoundingClientRect();
    var v = page.view;
    return {x: rect.left + (v.offsetX + x * v.scale) * rect.width / canvas.width,
            y: rect.top + (v.offsetY + y * v.scale) * rect.height / canvas.height};
  };
  hook.readFile = function (path) {
    try { return FS.readFile(path, {encoding: 'utf8'}); } catch (e) { return null; }
  };

  page.saveShot = function (path) {
    var data = canvas.toDataURL('image/png');
    var bytes = Uint8Array.from(atob(data.slice(data.indexOf(',') + 1)), function (c) { return c.charCodeAt(0); });
    try {
      FS.writeFile(path, bytes);
      return '';
    } catch (e) {
      return 'cannot write ' + path;
    }
  };
  hook.readShot = function (path) {
    try {
      var bytes = FS.readFile(path);
      var s = '';
      for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    } catch (e) {
      return null;
    }
  };

  return page;
})();
