// The picture's three looks on the canvas, as the settings name them (the window's names
// and its whole multiples, machine/front/picture_scale.h): `sharp`, the picture filling its 4:3 box with every
// pixel's inside its own colour and only a blend at its edges, at most two device pixels
// wide (a whole-multiple enlargement, then a smooth one onto the box); `integer`, every
// pixel the same whole number of device pixels wide and tall, with black borders; `crt`,
// the sharp picture with a monitor's scanlines and a slight glow. The canvas holds the
// box's device pixels, so the browser shows it unscaled: each costs one to three copies
// of the parts of the box that changed, whatever its size. Runs after page.js (a
// --pre-js), in its scope.
'use strict';

var Picture = {
  NAMES: Object.keys(Names.PictureScale), // sharp, integer, crt
  mode: 'sharp',
  prescaled: null, // the whole-multiple enlargement of the sharp and crt looks

  setMode: function (name) {
    if (Picture.NAMES.indexOf(name) < 0) name = 'sharp';
    if (name === Picture.mode) return;
    Picture.mode = name;
    Page.layoutChanged = true;
    Page.frameDue();
  },

  // The frame in `source` (w x h) onto the whole of `ctx`'s canvas (W x H); `fresh` when
  // the canvas was cleared or the look changed (its borders are drawn again). `changes`
  // are the bands of the frame that changed since it was last drawn ([x0, y0, x1, y1]
  // each, in order down the frame), or null for all of it: only they are drawn again, as
  // the rest of the canvas is as it should be already.
  draw: function (ctx, source, w, h, W, H, fresh, changes) {
    if (fresh) changes = null;
    if (changes && !changes.length) return;
    ctx.globalCompositeOperation = 'source-over';
    ctx.globalAlpha = 1;
    if (Picture.mode === 'integer' && Module._snarl_whole_multiples(W, H, w, h)) {
      return Picture.whole(ctx, source, w, h, W, H, fresh, changes);
    }
    if (Picture.mode === 'crt') return Picture.crt(ctx, source, w, h, W, H, changes);
    Picture.sharp(ctx, source, w, h, W, H, changes);
  },

  // `source`'s part (x0, y0)-(x1, y1) onto `ctx` at whole multiples kx, ky from (ox, oy).
  copy: function (ctx, source, part, kx, ky, ox, oy) {
    var bw = part[2] - part[0], bh = part[3] - part[1];
    ctx.drawImage(source, part[0], part[1], bw, bh, ox + part[0] * kx, oy + part[1] * ky, bw * kx, bh * ky);
  },

  // The enlargement is by the largest whole multiple that fits: the smooth step then
  // blends one or two device pixels at each edge, never more.
  sharp: function (ctx, source, w, h, W, H, changes) {
    var parts = changes || [[0, 0, w, h]];
    var i;
    if (W % w === 0 && H % h === 0) {
      ctx.imageSmoothingEnabled = false; // whole multiples already: one copy
      for (i = 0; i < parts.length; ++i) Picture.copy(ctx, source, parts[i], W / w, H / h, 0, 0);
      return;
    }
    var kx = Math.max(1, Math.floor(W / w)), ky = Math.max(1, Math.floor(H / h));
    var pre = Picture.enlargement(kx * w, ky * h);
    if (pre.resized) parts = [[0, 0, w, h]];
    var p = pre.canvas.getContext('2d', { alpha: false });
    p.imageSmoothingEnabled = false;
    for (i = 0; i < parts.length; ++i) Picture.copy(p, source, parts[i], kx, ky, 0, 0);
    Picture.smooth(ctx, pre.canvas, w, h, W, H, kx, ky, parts);
  },

  // The canvas of the whole-multiple enlargement, at the size asked (`resized` when it
  // was not: all of it is to be drawn again).
  enlargement: function (pw, ph) {
    var pre = Picture.prescaled || (Picture.prescaled = document.createElement('canvas'));
    var resized = pre.width !== pw || pre.height !== ph;
    if (resized) {
      pre.width = pw;
      pre.height = ph;
    }
    return { canvas: pre, resized: resized };
  },

  // The parts of the enlargement `pre` (kx, ky times the frame's w x h) smoothed onto the
  // box (W x H).
  smooth: function (ctx, pre, w, h, W, H, kx, ky, parts) {
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'low'; // bilinear: the blend at the edges only
    if (parts.length === 1 && parts[0][2] - parts[0][0] === w && parts[0][3] - parts[0][1] === h) {
      ctx.drawImage(pre, 0, 0, W, H);
      return;
    }
    // Each part is the whole smoothed again, kept to the box's rows the part's rows
    // cover, whole ones, and two more above and below, where the smoothing of its pixels
    // reaches (with a row to spare): every device pixel comes from the same pixels of the
    // enlargement, by the same steps, as when the whole is drawn. The rows are kept from
    // the box's left edge to just past the part's right end, as the smoothing steps along
    // a row from where it starts: a row begun partway comes out a level off here and
    // there. (A part smoothed from its own piece of the enlargement does not see the rows
    // beside it either: seams.)
    var sx = W / w, sy = H / h, reach = 2, rows = [];
    for (var i = 0; i < parts.length; ++i) {
      var y0 = Math.max(0, Math.floor(parts[i][1] * sy) - reach);
      var y1 = Math.min(H, Math.ceil(parts[i][3] * sy) + reach);
      var x1 = Math.min(W, Math.ceil(parts[i][2] * sx) + reach);
      var last = rows[rows.length - 1];
      if (last && y0 <= last[1]) { last[1] = Math.max(last[1], y1); last[2] = Math.max(last[2], x1); }
      else rows.push([y0, y1, x1]);
    }
    for (i = 0; i < rows.length; ++i) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, rows[i][0], rows[i][2], rows[i][1] - rows[i][0]);
      ctx.clip();
      var fy0 = Math.max(0, Math.floor(rows[i][0] / sy) - 2), fy1 = Math.min(h, Math.ceil(rows[i][1] / sy) + 2);
      ctx.drawImage(pre, 0, fy0 * ky, kx * w, (fy1 - fy0) * ky, 0, fy0 * sy, W, (fy1 - fy0) * sy);
      ctx.restore();
    }
  },

  // Every pixel kx by ky device pixels, centred; the rest black.
  whole: function (ctx, source, w, h, W, H, fresh, changes) {
    var m = Module._snarl_whole_multiples(W, H, w, h);
    var kx = m >> 16, ky = m & 0xFFFF;
    var x = Math.floor((W - kx * w) / 2), y = Math.floor((H - ky * h) / 2);
    if (fresh || Picture.wholeKey !== [W, H, w, h].join()) {
      Picture.wholeKey = [W, H, w, h].join();
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, W, H);
      changes = null;
    }
    ctx.imageSmoothingEnabled = false;
    var parts = changes || [[0, 0, w, h]];
    for (var i = 0; i < parts.length; ++i) Picture.copy(ctx, source, parts[i], kx, ky, x, y);
  },
  wholeKey: '',

  // The sharp look's enlargement with a monitor's scanlines, the lower part of each of the
  // frame's rows darkened where a row has at least three device pixels to show it (fewer
  // give stripes that beat with the pixels, not lines), and a slight glow, the frame
  // blurred and laid lightly over itself; then smoothed onto the box as the sharp look
  // is. The lines are one pattern, made once for each multiple, and both are laid on the
  // enlargement, not the box, and only where the frame changed, as far as the glow
  // reaches: one copy of the box a frame, where the look drew four.
  GLOW_REACH: 12, // the frame's pixels a pixel's glow reaches, with room to spare
  scanlines: null,
  scanlinesRows: 0,
  glow: null,
  crt: function (ctx, source, w, h, W, H, changes) {
    var kx = Math.max(1, Math.floor(W / w)), ky = Math.max(1, Math.floor(H / h));
    var pre = Picture.enlargement(kx * w, ky * h);
    var parts = pre.resized || !changes ? [[0, 0, w, h]] : Picture.widened(changes, Picture.GLOW_REACH, w, h);
    var pw = pre.canvas.width, ph = pre.canvas.height;
    var p = pre.canvas.getContext('2d', { alpha: false });
    if (Picture.scanlinesRows !== ky) {
      Picture.scanlinesRows = ky;
      Picture.scanlines = null;
      if (ky >= 3) {
        var line = document.createElement('canvas');
        line.width = 1;
        line.height = ky;
        var l = line.getContext('2d');
        l.fillStyle = 'rgba(0, 0, 0, 0.38)';
        var top = Math.round(0.6 * ky);
        l.fillRect(0, top, 1, ky - top);
        Picture.scanlines = p.createPattern(line, 'repeat');
      }
    }
    // The glow from the whole frame, a quarter of its size: a small copy.
    var glow = Picture.glow || (Picture.glow = document.createElement('canvas'));
    var gw = Math.max(1, w >> 2), gh = Math.max(1, h >> 2);
    if (glow.width !== gw || glow.height !== gh) {
      glow.width = gw;
      glow.height = gh;
    }
    var g = glow.getContext('2d', { alpha: false });
    g.imageSmoothingEnabled = true;
    g.drawImage(source, 0, 0, gw, gh);
    for (var i = 0; i < parts.length; ++i) {
      var b = parts[i];
      var x = b[0] * kx, y = b[1] * ky, bw = (b[2] - b[0]) * kx, bh = (b[3] - b[1]) * ky;
      p.imageSmoothingEnabled = false;
      Picture.copy(p, source, b, kx, ky, 0, 0);
      if (Picture.scanlines) {
        p.fillStyle = Picture.scanlines;
        p.fillRect(x, y, bw, bh);
      }
      p.save();
      p.beginPath();
      p.rect(x, y, bw, bh);
      p.clip();
      p.imageSmoothingEnabled = true;
      p.globalCompositeOperation = 'lighter';
      p.globalAlpha = 0.22;
      p.drawImage(glow, 0, 0, pw, ph);
      p.restore();
    }
    // The smoothing onto the box is of all of it: where the lines have edges, a part
    // smoothed alone, or clipped, comes out a fraction of a pixel off the whole.
    Picture.smooth(ctx, pre.canvas, w, h, W, H, kx, ky, [[0, 0, w, h]]);
  },

  // The bands (in order down the frame) each widened by `reach` pixels, those that then
  // meet made one, within the frame's w x h.
  widened: function (bands, reach, w, h) {
    var out = [];
    for (var i = 0; i < bands.length; ++i) {
      var b = bands[i];
      var c = [Math.max(0, b[0] - reach), Math.max(0, b[1] - reach), Math.min(w, b[2] + reach), Math.min(h, b[3] + reach)];
      var last = out[out.length - 1];
      if (last && c[1] <= last[3]) {
        last[0] = Math.min(last[0], c[0]);
        last[2] = Math.max(last[2], c[2]);
        last[3] = Math.max(last[3], c[3]);
      } else {
        out.push(c);
      }
    }
    return out;
  },
};
