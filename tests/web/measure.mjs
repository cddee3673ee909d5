// Figures of the web build, measured side by side in one headless chromium: the CPU of
// the game's tab on the title and in play against a bare page that draws a 320 x 200
// canvas at every animation frame; the timer ticks and the retraces against 500.08 Hz
// and 70.086 Hz; the time from navigation to the first title frame; the size of what the
// page downloads, raw and compressed. Not a test: scripts/measure-web.sh runs it.
//
// usage: node measure.mjs WEB_DIR [SECONDS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { clickAt, launch, pointAt, screenText, serve, sleep, stats, waitFor } from './harness.mjs';

const webDir = process.argv[2];
const seconds = Number(process.argv[3] || 60);
if (!webDir || !fs.existsSync(path.join(webDir, 'index.html')) || !(seconds > 0)) {
  console.error('usage: node measure.mjs WEB_DIR [SECONDS]');
  process.exit(2);
}

// The bare page: a 320 x 200 picture that changes at every animation frame, put on a
// canvas filling the same 4:3 box through the same two scaling steps as the game's.
const barePage = `<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<style>html,body{margin:0;height:100%;background:#000;overflow:hidden}canvas{position:absolute}</style>
</head><body><canvas id="screen"></canvas><script>
const c = document.getElementById('screen'), ctx = c.getContext('2d', { alpha: false });
const src = document.createElement('canvas'), pre = document.createElement('canvas');
src.width = 320; src.height = 200;
const image = new ImageData(320, 200);
let frames = 0;
function layout() {
  const vw = innerWidth, vh = innerHeight;
  const w = vw * 3 > vh * 4 ? Math.round(vh * 4 / 3) : vw, h = vw * 3 > vh * 4 ? vh : Math.round(vw * 3 / 4);
  Object.assign(c.style, { width: w + 'px', height: h + 'px', left: (vw - w) / 2 + 'px', top: (vh - h) / 2 + 'px' });
  c.width = Math.round(w * devicePixelRatio); c.height = Math.round(h * devicePixelRatio);
}
function frame() {
  requestAnimationFrame(frame);
  const d = image.data;
  for (let i = 0; i < d.length; i += 4) { d[i] = (i + frames) & 255; d[i + 1] = frames & 255; d[i + 2] = i >> 10; d[i + 3] = 255; }
  src.getContext('2d').putImageData(image, 0, 0);
  const px = Math.max(1, Math.floor(c.width / 320)), py = Math.max(1, Math.floor(c.height / 200));
  pre.width = 320 * px; pre.height = 200 * py;
  const p = pre.getContext('2d'); p.imageSmoothingEnabled = false; p.drawImage(src, 0, 0, pre.width, pre.height);
  ctx.imageSmoothingEnabled = true; ctx.drawImage(pre, 0, 0, c.width, c.height);
  ++frames;
}
layout(); requestAnimationFrame(frame);
window.bare = () => ({ frames, realMs: performance.now() });
</script></body></html>`;

const viewport = { width: 960, height: 720 };

async function processTime(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'ProcessTime').value;
}

async function browserCpu(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
}

// CPU of the page's renderer process and of the whole browser over `seconds`, with the
// page's own figures at both ends.
async function span(page, cdp, browserCdp, sample, during = async () => {}) {
  const t0 = Date.now(), cpu0 = await processTime(cdp), all0 = await browserCpu(browserCdp);
  const s0 = await sample();
  await during();
  const left = seconds * 1000 - (Date.now() - t0);
  if (left > 0) await sleep(left);
  const cpu1 = await processTime(cdp), all1 = await browserCpu(browserCdp), t1 = Date.now();
  const s1 = await sample();
  const wall = (t1 - t0) / 1000;
  return { wall, tab: (cpu1 - cpu0) / wall, browser: (all1 - all0) / wall, s0, s1 };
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
  for (const name of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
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
  rows.push(rows.reduce((t, r) => ({ file: 'total', raw: t.raw + r.raw, gzip9: t.gzip9 + r.gzip9, brotli11: t.brotli11 + r.brotli11 }),
    { raw: 0, gzip9: 0, brotli11: 0 }));
  return rows;
}

const pct = (x) => `${(100 * x).toFixed(1)}%`;

const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), 'snarlwyrm-bare-'));
fs.writeFileSync(path.join(bareDir, 'index.html'), barePage);
const game = await serve(webDir);
const bare = await serve(bareDir);
const browser = await launch();
const browserCdp = await browser.newBrowserCDPSession();
try {
  // ---- time from navigation to the first title frame, over fresh loads -------------
  const loads = [];
  let downloaded = 0;
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    const before = game.bytesSent();
    await page.goto(game.url);
    const s = await waitFor('the first title frame', async () => {
      const st = await stats(page);
      return st.firstPictureMs ? st : null;
    }, 15000);
    loads.push(s.firstPictureMs);
    downloaded = game.bytesSent() - before;
    await context.close();
  }
  loads.sort((a, b) => a - b);

  // ---- the bare page -----------------------------------------------------------------
  let context = await browser.newContext({ viewport });
  let page = await context.newPage();
  let cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(bare.url);
  await sleep(1000);
  const bareSpan = await span(page, cdp, browserCdp, () => page.evaluate(() => window.bare()));
  const bareFps = ((bareSpan.s1.frames - bareSpan.s0.frames) * 1000) / (bareSpan.s1.realMs - bareSpan.s0.realMs);
  await context.close();

  // ---- the game: the title, then play -------------------------------------------------
  context = await browser.newContext({ viewport });
  page = await context.newPage();
  cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(game.url);
  await waitFor('the title', async () => (await stats(page)).firstPictureMs > 0, 15000);
  await pointAt(page, 160, 100);
  await sleep(1000);
  const titleSpan = await span(page, cdp, browserCdp, () => stats(page));

  // Invincibility on, so that a minute of play is a minute of play: OPTIONS, down to
  // Invincibility, change it, down to Exit, Enter.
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
  const playSpan = await span(page, cdp, browserCdp, () => stats(page));
  sweeping = false;
  await sweep;
  await page.mouse.up();
  const end = await stats(page);
  await context.close();

  // ---- the report --------------------------------------------------------------------
  const title = rates(titleSpan), play = rates(playSpan);
  const lines = [];
  lines.push(`web figures (${seconds} s spans, headless chromium, ${viewport.width}x${viewport.height}, software rendering)`);
  lines.push('');
  lines.push('CPU (one core = 100%)         tab      browser   ratio to the bare page (tab)');
  lines.push(`  bare page (320x200 a frame)  ${pct(bareSpan.tab).padStart(6)}   ${pct(bareSpan.browser).padStart(6)}    1.00  (${bareFps.toFixed(1)} frames a second)`);
  lines.push(`  game: title                  ${pct(titleSpan.tab).padStart(6)}   ${pct(titleSpan.browser).padStart(6)}    ${(titleSpan.tab / bareSpan.tab).toFixed(2)}`);
  lines.push(`  game: play (fire held)       ${pct(playSpan.tab).padStart(6)}   ${pct(playSpan.browser).padStart(6)}    ${(playSpan.tab / bareSpan.tab).toFixed(2)}`);
  lines.push('');
  lines.push('machine rates                 ticks/s    (500.08)   retraces/s (70.086)   machine s per page s   canvas updates/s');
  for (const [name, r] of [['title', title], ['play', play]]) {
    lines.push(`  ${name.padEnd(27)} ${r.tick_hz.toFixed(3).padStart(9)} ${((r.tick_hz / 500.08 - 1) * 100).toFixed(3).padStart(8)}%  ${r.retrace_hz.toFixed(3).padStart(9)} ${((r.retrace_hz / 70.086 - 1) * 100).toFixed(3).padStart(8)}%  ${r.machine_per_real.toFixed(5).padStart(12)}          ${r.frames_drawn_hz.toFixed(1)}`);
    lines.push(`  ${''.padEnd(27)} (${r.ticks} ticks, ${r.retraces} retraces in ${r.page_seconds.toFixed(3)} s)`);
  }
  lines.push('');
  lines.push(`navigation to the first title frame: median ${loads[2].toFixed(0)} ms, fastest ${loads[0].toFixed(0)} ms, slowest ${loads[4].toFixed(0)} ms (5 fresh loads)`);
  lines.push('');
  lines.push(`sound: ${end.audioState}; delay in the stream ${end.audioDelayMs.toFixed(1)} ms + buffer ${end.audioBufferMs.toFixed(1)} ms + base latency ${end.audioBaseLatencyMs.toFixed(1)} ms = ${(end.audioDelayMs + end.audioBufferMs + end.audioBaseLatencyMs).toFixed(1)} ms (the output device adds ${end.audioOutputLatencyMs.toFixed(1)} ms here); in play ${play.audio_underruns} underruns, ${play.audio_late_changes} changes played late`);
  lines.push(`options for play: ${options.split('\n').filter((l) => /Invincibility/.test(l)).map((l) => l.trim()).join('')}`);
  lines.push('');
  lines.push(`downloaded by a page load: ${downloaded} bytes`);
  lines.push('file            raw    gzip -9   brotli 11');
  for (const r of sizes(webDir)) {
    lines.push(`  ${r.file.padEnd(11)} ${String(r.raw).padStart(7)}  ${String(r.gzip9).padStart(8)}  ${String(r.brotli11).padStart(9)}`);
  }
  console.log(lines.join('\n'));
} finally {
  await browser.close();
  await game.close();
  await bare.close();
  fs.rmSync(bareDir, { recursive: true, force: true });
}
