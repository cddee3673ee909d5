// Figures of the web build, measured side by side in one headless chromium at 1280 x 800
// and 1920 x 1080: the CPU of the game's tab on the title against a blank page and in
// play against a plain one-step canvas page, the page's renderer and the GPU process
// together (where the compositor's work is), in ROUNDS rounds that take turns; the timer ticks and the retraces against
// 500.08 Hz and 70.086 Hz; the sharpness of the scaling; the time from navigation to the
// first title frame online and offline (from the service worker); the size of what the
// page downloads, raw and on the wire. Not a test: scripts/measure-web.sh runs it.
//
// usage: node measure.mjs WEB_DIR [SECONDS] [ROUNDS] [LOOKS]
//   LOOKS  the picture's looks to play in, comma-separated (sharp, integer, crt; default
//          sharp): each is played in every round, after the same one-step page
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { clickAt, frame, launch, pointAt, screenText, serve, sleep, stats, waitFor } from './harness.mjs';
import { readPng } from './png.mjs';

const webDir = process.argv[2];
const seconds = Number(process.argv[3] || 30);
const rounds = Number(process.argv[4] || 3);
const looks = (process.argv[5] || 'sharp').split(',');
if (!webDir || !fs.existsSync(path.join(webDir, 'index.html')) || !(seconds > 0) || !(rounds >= 1) ||
    !looks.every((l) => ['sharp', 'integer', 'crt'].includes(l))) {
  console.error('usage: node measure.mjs WEB_DIR [SECONDS] [ROUNDS] [sharp,integer,crt]');
  process.exit(2);
}

// The baselines, the cheapest honest ways to show the same: a blank page (what the title
// may cost beyond), and a plain page that puts a new 320 x 200 image on a canvas at every
// animation frame and draws it scaled once onto a canvas filling the same 4:3 box (what
// play may cost beyond). The two-step page is what the game's page did before: it
// prescales by a whole multiple onto a canvas of its own, then smooths that onto the box,
// and serves as the reference for the sharpness.
const blankPage = `<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<style>html,body{margin:0;height:100%;background:#000;overflow:hidden}</style></head><body>
<script>window.bare = () => ({ frames: 0, realMs: performance.now() });</script></body></html>`;

const canvasPage = (steps) => `<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<style>html,body{margin:0;height:100%;background:#000;overflow:hidden}canvas{position:absolute}</style>
</head><body><canvas id="screen"></canvas><script>
const steps = ${steps};
const c = document.getElementById('screen'), ctx = c.getContext('2d', { alpha: false });
const src = document.createElement('canvas'), pre = document.createElement('canvas');
src.width = 320; src.height = 200;
const image = new ImageData(320, 200);
let frames = 0, still = false;
function layout() {
  const vw = innerWidth, vh = innerHeight;
  const w = vw * 3 > vh * 4 ? Math.round(vh * 4 / 3) : vw, h = vw * 3 > vh * 4 ? vh : Math.round(vw * 3 / 4);
  Object.assign(c.style, { width: w + 'px', height: h + 'px', left: (vw - w) / 2 + 'px', top: (vh - h) / 2 + 'px' });
  c.width = Math.round(w * devicePixelRatio); c.height = Math.round(h * devicePixelRatio);
}
function fill() {
  const d = image.data;
  for (let i = 0; i < d.length; i += 4) { d[i] = (i + frames) & 255; d[i + 1] = frames & 255; d[i + 2] = i >> 10; d[i + 3] = 255; }
}
function frame() {
  if (!still) requestAnimationFrame(frame);
  fill();
  src.getContext('2d').putImageData(image, 0, 0);
  if (steps === 1) {
    ctx.imageSmoothingEnabled = true; ctx.drawImage(src, 0, 0, c.width, c.height);
  } else {
    const px = Math.max(1, Math.floor(c.width / 320)), py = Math.max(1, Math.floor(c.height / 200));
    pre.width = 320 * px; pre.height = 200 * py;
    const p = pre.getContext('2d'); p.imageSmoothingEnabled = false; p.drawImage(src, 0, 0, pre.width, pre.height);
    ctx.imageSmoothingEnabled = true; ctx.imageSmoothingQuality = 'low'; ctx.drawImage(pre, 0, 0, c.width, c.height);
  }
  ++frames;
}
layout(); requestAnimationFrame(frame);
window.bare = () => ({ frames, realMs: performance.now() });
// For the sharpness: a given picture, shown still.
window.showStill = (rgba) => {
  still = true;
  const raw = atob(rgba);
  for (let i = 0; i < raw.length; ++i) image.data[i] = raw.charCodeAt(i);
  fill = () => {};
  frame();
};
</script></body></html>`;

const viewports = [{ width: 1280, height: 800 }, { width: 1920, height: 1080 }];

async function processTime(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'ProcessTime').value;
}

async function browserCpu(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
}

// The renderers' and the GPU process's CPU: one page open at a time, so the renderers' is
// the page's.
async function drawingCpu(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer' || p.type === 'GPU').reduce((sum, p) => sum + p.cpuTime, 0);
}

// CPU of the page's renderer process and of the whole browser over `seconds`, with the
// page's own figures at both ends.
async function span(page, cdp, browserCdp, sample, during = async () => {}) {
  const t0 = Date.now(), cpu0 = await processTime(cdp), all0 = await browserCpu(browserCdp), draw0 = await drawingCpu(browserCdp);
  const s0 = await sample();
  await during();
  const left = seconds * 1000 - (Date.now() - t0);
  if (left > 0) await sleep(left);
  const cpu1 = await processTime(cdp), all1 = await browserCpu(browserCdp), draw1 = await drawingCpu(browserCdp), t1 = Date.now();
  const s1 = await sample();
  const wall = (t1 - t0) / 1000;
  return { wall, tab: (cpu1 - cpu0) / wall, browser: (all1 - all0) / wall, drawing: (draw1 - draw0) / wall, s0, s1 };
}

function rates(r) {
  const ms = r.s1.realMs - r.s0.realMs;
  return {
    tick_hz: ((r.s1.ticks - r.s0.ticks) * 1000) / ms,
    retrace_hz: ((r.s1.retraces - r.s0.retraces) * 1000) / ms,
    frames_drawn_hz: ((r.s1.framesDrawn - r.s0.framesDrawn) * 1000) / ms,
    machine_per_real: (r.s1.machineMs - r.s0.machineMs) / ms,
    ticks: r.s1.ticks - r.s0.ticks,
    retraces: r.s1.retraces - r.s0.retraces,
    page_seconds: ms / 1000,
    audio_underruns: r.s1.audioUnderruns - r.s0.audioUnderruns,
    audio_late_changes: r.s1.audioLateChanges - r.s0.audioLateChanges,
  };
}

function sizes(dir) {
  const rows = [];
  for (const name of ['index.html', 'index.js', 'index.wasm', 'index.data', 'snarlwyrm.html']) {
    const body = fs.readFileSync(path.join(dir, name));
    rows.push({
      file: name,
      raw: body.length,
      gzip9: zlib.gzipSync(body, { level: 9 }).length,
      brotli11: zlib.brotliCompressSync(body, {
        params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length },
      }).length,
    });
  }
  const page = rows.slice(0, 4);
  rows.splice(4, 0, page.reduce((t, r) => ({ file: 'the page', raw: t.raw + r.raw, gzip9: t.gzip9 + r.gzip9, brotli11: t.brotli11 + r.brotli11 }),
    { raw: 0, gzip9: 0, brotli11: 0 }));
  return rows;
}

const pct = (x) => `${(100 * x).toFixed(1)}%`;

// The share of the box's device pixels that equal the screen pixel they belong to.
function sharpness(shot, f) {
  let same = 0;
  for (let y = 0; y < shot.height; ++y) {
    const sy = Math.floor((y * f.height) / shot.height);
    for (let x = 0; x < shot.width; ++x) {
      const sx = Math.floor((x * f.width) / shot.width);
      const i = 4 * (y * shot.width + x), j = 4 * (sy * f.width + sx);
      if (shot.rgba[i] === f.rgba[j] && shot.rgba[i + 1] === f.rgba[j + 1] && shot.rgba[i + 2] === f.rgba[j + 2]) ++same;
    }
  }
  return same / (shot.width * shot.height);
}

async function boxShot(page) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { x: b.left, y: b.top, width: b.width, height: b.height };
  });
  return readPng(await page.screenshot({ clip: r }));
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'snarlwyrm-baselines-'));
const pages = {};
for (const [name, body] of [['blank', blankPage], ['one-step', canvasPage(1)], ['two-step', canvasPage(2)]]) {
  fs.mkdirSync(path.join(work, name));
  fs.writeFileSync(path.join(work, name, 'index.html'), body);
}
const baseline = await serve(work);
const game = await serve(webDir);
const browser = await launch();
const browserCdp = await browser.newBrowserCDPSession();

async function open(viewport, url, look = null) {
  const context = await browser.newContext({ viewport });
  // The look as the settings keep it, there before the page reads them.
  if (look) await context.addInitScript((scale) => localStorage.setItem('snarlwyrm-settings', JSON.stringify({ scale })), look);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(url);
  return { context, page, cdp };
}

async function baselineSpan(viewport, name) {
  const { context, page, cdp } = await open(viewport, `${baseline.url}${name}/`);
  await sleep(1000);
  const r = await span(page, cdp, browserCdp, () => page.evaluate(() => window.bare()));
  r.fps = ((r.s1.frames - r.s0.frames) * 1000) / (r.s1.realMs - r.s0.realMs);
  await context.close();
  return r;
}

// The game on the title (the pointer resting on the sky), then in play, in `look`.
async function gameSpans(viewport, withTitle, look) {
  const { context, page, cdp } = await open(viewport, game.url, look);
  await waitFor('the title', async () => (await stats(page)).firstPictureMs > 0, 15000);
  await pointAt(page, 160, 100);
  await sleep(1500);
  const title = withTitle ? await span(page, cdp, browserCdp, () => stats(page)) : null;
  let sharp = null;
  if (withTitle && viewport.width === 1280) {
    const f = await frame(page);
    sharp = { game: sharpness(await boxShot(page), f), frame: f };
  }
  // Invincibility on, so that the span of play is play: OPTIONS, down to Invincibility,
  // change it, down to Exit, Enter.
  await clickAt(page, 40, 188);
  await waitFor('the options screen', async () => (await screenText(page)).includes('O P T I O N S'), 5000);
  for (const key of ['ArrowDown', 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowDown']) {
    await page.keyboard.press(key);
    await sleep(50);
  }
  const options = await screenText(page);
  await page.keyboard.press('Enter');
  await waitFor('the title after the options', async () => (await stats(page)).timerDivisor === 2386 && (await page.evaluate(() => window.snarlwyrm.frameWidth)) === 320, 5000);
  await sleep(500);
  await clickAt(page, 120, 188);
  await waitFor('play', async () => (await stats(page)).captured, 5000);
  await sleep(1000);
  // Fire held all the while, the shooter swept along its zone.
  await page.mouse.down();
  let sweeping = true;
  const sweep = (async () => {
    let dx = 40;
    for (let x = 480; sweeping;) {
      await page.mouse.move(x, 500, { steps: 4 });
      x += dx;
      if (x > 900 || x < 60) dx = -dx;
      await sleep(250);
    }
  })();
  const play = await span(page, cdp, browserCdp, () => stats(page));
  sweeping = false;
  await sweep;
  await page.mouse.up();
  const end = await stats(page);
  const shown = await page.evaluate(() => Picture.mode);
  if (shown !== look) throw new Error(`the page played in ${shown}, not ${look}`);
  await context.close();
  return { title, play, end, options, sharp };
}

// Fresh loads: navigation to the first title frame, and the bytes on the wire; then, in
// one context, loads from the service worker with the network gone.
async function loads() {
  const online = [];
  let wire = 0;
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext({ viewport: viewports[0] });
    const page = await context.newPage();
    const before = game.bytesSent();
    await page.goto(game.url);
    const st = await waitFor('the first title frame', async () => {
      const x = await stats(page);
      return x.firstPictureMs ? x : null;
    }, 15000);
    online.push(st.firstPictureMs);
    await sleep(i === 0 ? 1500 : 0); // the first one also lets the service worker fetch
    if (i === 0) wire = game.bytesSent() - before;
    await context.close();
  }
  const context = await browser.newContext({ viewport: viewports[0] });
  const page = await context.newPage();
  await page.goto(game.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitFor('the page under its service worker', async () => {
    await page.reload();
    return page.evaluate(() => navigator.serviceWorker.controller !== null);
  }, 15000);
  await context.setOffline(true);
  const offline = [];
  for (let i = 0; i < 5; ++i) {
    await page.reload();
    const st = await waitFor('the first title frame offline', async () => {
      const x = await stats(page).catch(() => ({}));
      return x.firstPictureMs ? x : null;
    }, 15000);
    offline.push(st.firstPictureMs);
  }
  await context.close();
  online.sort((a, b) => a - b);
  offline.sort((a, b) => a - b);
  return { online, offline, wire };
}

try {
  const rows = [];
  const turns = []; // every round's play against the one-step page, at each size
  let sharp = null, end = null, options = '', play0 = null;
  for (let round = 1; round < rounds; ++round) {
    for (const viewport of viewports) {
      const oneStep = await baselineSpan(viewport, 'one-step');
      for (const look of looks) {
        const g = await gameSpans(viewport, false, look);
        turns.push({ round, viewport, look, oneStep, play: g.play });
      }
    }
  }
  for (const viewport of viewports) {
    const blank = await baselineSpan(viewport, 'blank');
    const oneStep = await baselineSpan(viewport, 'one-step');
    const g = await gameSpans(viewport, true, looks[0]);
    rows.push({ viewport, blank, oneStep, title: g.title, play: g.play });
    turns.push({ round: rounds, viewport, look: looks[0], oneStep, play: g.play });
    for (const look of looks.slice(1)) {
      turns.push({ round: rounds, viewport, look, oneStep, play: (await gameSpans(viewport, false, look)).play });
    }
    if (g.sharp) {
      sharp = g.sharp;
      // The two-step page, showing the same title frame still.
      const { context, page } = await open(viewport, `${baseline.url}two-step/`);
      await sleep(300);
      await page.evaluate((rgba) => window.showStill(rgba), g.sharp.frame.rgba.toString('base64'));
      await sleep(300);
      sharp.before = sharpness(await boxShot(page), g.sharp.frame);
      await context.close();
    }
    if (!end) {
      end = g.end;
      options = g.options;
      play0 = rates(g.play);
    }
  }
  const l = await loads();

  // ---- the report --------------------------------------------------------------------
  const lines = [];
  lines.push(`web figures (${seconds} s spans, headless chromium, software rendering, ${rounds} rounds of play; the look ${looks[0]} but where named)`);
  for (const r of rows) {
    const title = rates(r.title), play = rates(r.play);
    lines.push('');
    lines.push(`${r.viewport.width}x${r.viewport.height}       CPU (one core = 100%)  tab      browser   against its baseline (tab)`);
    lines.push(`  blank page                  ${pct(r.blank.tab).padStart(6)}   ${pct(r.blank.browser).padStart(6)}`);
    lines.push(`  one-step canvas page        ${pct(r.oneStep.tab).padStart(6)}   ${pct(r.oneStep.browser).padStart(6)}    (${r.oneStep.fps.toFixed(1)} frames a second)`);
    lines.push(`  game: title                 ${pct(r.title.tab).padStart(6)}   ${pct(r.title.browser).padStart(6)}    ${((r.title.tab - r.blank.tab) * 100 >= 0 ? '+' : '')}${((r.title.tab - r.blank.tab) * 100).toFixed(2)} % of a core beyond the blank page (${title.frames_drawn_hz.toFixed(1)} canvas updates a second)`);
    lines.push(`  game: play (fire held)      ${pct(r.play.tab).padStart(6)}   ${pct(r.play.browser).padStart(6)}    ${(r.play.tab / r.oneStep.tab).toFixed(2)} times the one-step page (${play.frames_drawn_hz.toFixed(1)} canvas updates a second)`);
    lines.push(`  renderer and GPU process: one-step page ${pct(r.oneStep.drawing).padStart(6)}, game in play ${pct(r.play.drawing).padStart(6)}: ${(r.play.drawing / r.oneStep.drawing).toFixed(2)} times`);
    lines.push(`  machine rates: title ${title.tick_hz.toFixed(2)} ticks/s, ${title.retrace_hz.toFixed(3)} retraces/s; play ${play.tick_hz.toFixed(2)} ticks/s, ${play.retrace_hz.toFixed(3)} retraces/s, ${play.machine_per_real.toFixed(5)} machine s per page s`);
  }
  lines.push('');
  lines.push(`play against the one-step page, the renderer and the GPU process together, ${rounds} rounds taking turns:`);
  lines.push('size         round   look      one-step    game   times');
  for (const viewport of viewports) {
    for (const t of turns.filter((x) => x.viewport === viewport).sort((a, b) => a.round - b.round || looks.indexOf(a.look) - looks.indexOf(b.look))) {
      lines.push(`${`${viewport.width}x${viewport.height}`.padEnd(12)} ${String(t.round).padStart(5)}   ${t.look.padEnd(8)}  ${pct(t.oneStep.drawing).padStart(8)}  ${pct(t.play.drawing).padStart(6)}   ${(t.play.drawing / t.oneStep.drawing).toFixed(2)}`);
    }
  }
  lines.push('');
  if (sharp) {
    lines.push(`sharpness at 1280x800 (device pixels equal to the screen pixel they belong to): the page ${pct(sharp.game)}, the two-step scaling it had before ${pct(sharp.before)}`);
  }
  const med = (a) => a[Math.floor(a.length / 2)].toFixed(0);
  lines.push(`navigation to the first title frame: online median ${med(l.online)} ms (${l.online[0].toFixed(0)} to ${l.online[l.online.length - 1].toFixed(0)}), offline from the service worker median ${med(l.offline)} ms (${l.offline[0].toFixed(0)} to ${l.offline[l.offline.length - 1].toFixed(0)}), 5 loads each`);
  lines.push('');
  lines.push(`sound: ${end.audioState}; delay in the stream ${end.audioDelayMs.toFixed(1)} ms + queue ${end.audioBufferMs.toFixed(1)} ms + base latency ${end.audioBaseLatencyMs.toFixed(1)} ms = ${(end.audioDelayMs + end.audioBufferMs + end.audioBaseLatencyMs).toFixed(1)} ms (the output device adds ${end.audioOutputLatencyMs.toFixed(1)} ms here); in play at ${viewports[0].width}x${viewports[0].height} ${play0.audio_underruns} underruns, ${play0.audio_late_changes} changes played late`);
  lines.push(`options for play: ${options.split('\n').filter((x) => /Invincibility/.test(x)).map((x) => x.trim()).join('')}`);
  lines.push('');
  lines.push(`on the wire for a first load (brotli as chromium asks, the service worker's copies too): ${l.wire} bytes`);
  lines.push('file               raw    gzip -9   brotli 11');
  for (const r of sizes(webDir)) {
    lines.push(`  ${r.file.padEnd(14)} ${String(r.raw).padStart(7)}  ${String(r.gzip9).padStart(8)}  ${String(r.brotli11).padStart(9)}`);
  }
  console.log(lines.join('\n'));
} finally {
  await browser.close();
  await game.close();
  await baseline.close();
  fs.rmSync(work, { recursive: true, force: true });
}
