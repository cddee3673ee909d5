// The picture's three looks on the canvas, as the settings name them (the window's names,
// machine/front/picture_scale.h): `sharp`, the picture filling its 4:3 box with every
// pixel's inside its own colour and only a blend at its edges, at most two device pixels
// wide (a whole-multiple enlargement, then a smooth one onto the box); `integer`, every
// pixel the same whole number of device pixels wide and tall, with black borders; `crt`,
// the sharp picture with a monitor's scanlines and a slight glow. The canvas holds the
// box's device pixels, so the browser shows it unscaled: each costs one to three copies
// of the box a frame, whatever its size. Runs after page.js (a --pre-js), in its scope.
'use strict';

var Picture = {
  NAMES: ['sharp', 'integer', 'crt'],
  mode: 'sharp',
  prescaled: null, // the whole-multiple enlargement of the sharp look
  scanlines: null, // the crt look's dark lines, made once for each size
  scanlinesKey: '',
  glow: null,

  setMode: function (name) {
    if (Picture.NAMES.indexOf(name) < 0) name = 'sharp';
    if (name === Picture.mode) return;
    Picture.mode = name;
    Page.layoutChanged = true;
    Page.frameDue();
  },

  // The frame in `source` (w x h) onto the whole of `ctx`'s canvas (W x H); `fresh` when
  // the canvas was cleared or the look changed (its borders are drawn again).
  draw: function (ctx, source, w, h, W, H, fresh) {
    if (Picture.mode === 'integer') return Picture.whole(ctx, source, w, h, W, H, fresh);
    Picture.sharp(ctx, source, w, h, W, H);
    if (Picture.mode === 'crt') Picture.crt(ctx, source, w, h, W, H);
  },

  sharp: function (ctx, source, w, h, W, H) {
    var kx = Math.max(1, Math.floor(W / w)), ky = Math.max(1, Math.floor(H / h));
    ctx.globalCompositeOperation = 'source-over';
    ctx.globalAlpha = 1;
    if (kx * w === W && ky * h === H) {
      ctx.imageSmoothingEnabled = false; // whole multiples already: one copy
      ctx.drawImage(source, 0, 0, W, H);
      return;
    }
    var pre = Picture.prescaled || (Picture.prescaled = document.createElement('canvas'));
    if (pre.width !== kx * w || pre.height !== ky * h) {
      pre.width = kx * w;
      pre.height = ky * h;
    }
    var p = pre.getContext('2d', { alpha: false });
    p.imageSmoothingEnabled = false;
    p.drawImage(source, 0, 0, pre.width, pre.height);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'low'; // bilinear: the blend at the edges only
    ctx.drawImage(pre, 0, 0, W, H);
  },

  // Every pixel kx by ky device pixels, centred; the rest black.
  whole: function (ctx, source, w, h, W, H, fresh) {
    var m = Module._snarl_whole_multiples(W, H, w, h);
    var kx = m >> 16, ky = m & 0xFFFF;
    var x = Math.floor((W - kx * w) / 2), y = Math.floor((H - ky * h) / 2);
    ctx.globalCompositeOperation = 'source-over';
    ctx.globalAlpha = 1;
    if (fresh || Picture.wholeKey !== [W, H, w, h].join()) {
      Picture.wholeKey = [W, H, w, h].join();
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, W, H);
    }
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(source, x, y, kx * w, ky * h);
  },
  wholeKey: '',

  // The lower part of each of the frame's rows darkened, where a row has at least three
  // device pixels to show it (fewer give stripes that beat with the pixels, not lines);
  // and the picture, blurred, laid lightly over itself.
  crt: function (ctx, source, w, h, W, H) {
    var key = [W, H, h].join();
    if (Picture.scanlinesKey !== key) {
      Picture.scanlinesKey = key;
      Picture.scanlines = null;
      if (H / h >= 3) {
        var lines = document.createElement('canvas');
        lines.width = 1;
        lines.height = H;
        var l = lines.getContext('2d');
        l.fillStyle = 'rgba(0, 0, 0, 0.38)';
        for (var row = 0; row < h; ++row) {
          var top = Math.round((row + 0.6) * H / h), bottom = Math.round((row + 1) * H / h);
          if (bottom > top) l.fillRect(0, top, 1, bottom - top);
        }
        Picture.scanlines = lines;
      }
    }
    if (Picture.scanlines) {
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(Picture.scanlines, 0, 0, W, H);
    }
    var glow = Picture.glow || (Picture.glow = document.createElement('canvas'));
    var gw = Math.max(1, w >> 2), gh = Math.max(1, h >> 2);
    if (glow.width !== gw || glow.height !== gh) {
      glow.width = gw;
      glow.height = gh;
    }
    var g = glow.getContext('2d', { alpha: false });
    g.imageSmoothingEnabled = true;
    g.drawImage(source, 0, 0, gw, gh);
    ctx.imageSmoothingEnabled = true;
    ctx.globalCompositeOperation = 'lighter';
    ctx.globalAlpha = 0.22;
    ctx.drawImage(glow, 0, 0, W, H);
    ctx.globalCompositeOperation = 'source-over';
    ctx.globalAlpha = 1;
  },
};
