// Figures for the page's recordings, in headless chromium: how long ten seconds back take
// near the end of the longest golden session (from the click to the page standing paused
// at its moment again), and how large a recording of the page grows in a minute of play
// with the mouse always moving and the button held (the header, with the title picture,
// apart). Writes a screenshot of the page watching to SHOT when given.
//
// usage: SNARLWYRM_WEB_DIR=build-web SNARLWYRM_SOURCE_DIR=. node tests/web/measure_recordings.mjs [SHOT.png]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { clickAt, launch, pagePoint, serve, sleep, waitFor } from './harness.mjs';

const webDir = process.env.SNARLWYRM_WEB_DIR;
const golden = path.join(process.env.SNARLWYRM_SOURCE_DIR || '.', 'tests', 'golden');
const shot = process.argv[2];
const second = 1193182;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'snarlwyrm-measure-rec-'));
fs.mkdirSync(path.join(work, 'recordings'));
for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data']) fs.copyFileSync(path.join(webDir, f), path.join(work, f));
fs.copyFileSync(path.join(golden, 'insect-wave.rec'), path.join(work, 'recordings', 'insect-wave.rec'));
const server = await serve(work);
const browser = await launch();
const page = await (await browser.newContext({ viewport: { width: 960, height: 800 } })).newPage();
const state = () => page.evaluate(() => window.snarlwyrm.ready && window.snarlwyrm.watchState()).catch(() => null);

try {
  await page.goto(`${server.url}?watch=recordings/insect-wave.rec&speed=3`);
  const length = await waitFor('the recording', async () => {
    const s = await state();
    return s && s.length > 0 ? s.length : null;
  });
  await waitFor('near the end', async () => ((await state()) || {}).now > length - 8 * second, 60000);
  await page.click('#watch-pause');
  await waitFor('paused', async () => ((await state()) || {}).state === 'paused');
  if (shot) await page.screenshot({ path: shot });
  const from = (await state()).now;
  const t0 = Date.now();
  await page.click('#watch-back');
  await waitFor('paused ten seconds back', async () => {
    const s = await state();
    return s && s.state === 'paused' && s.now < from;
  }, 30000);
  const back = Date.now() - t0;
  console.log(`ten seconds back from ${(from / second).toFixed(1)} s of ${(length / second).toFixed(1)} s: ${back} ms`);

  // A minute of restless play.
  await page.goto(server.url);
  await waitFor('the page', async () => page.evaluate(() => window.snarlwyrm.ready));
  await sleep(1500);
  await clickAt(page, 120, 188);
  await waitFor('a game', async () => (await page.evaluate(() => window.snarlwyrm.stats())).captured, 5000);
  const headerBytes = (await page.evaluate(() => window.snarlwyrm.recordingText())).indexOf('\nevents\n') + 8;
  const m0 = (await page.evaluate(() => window.snarlwyrm.stats())).machineMs;
  const [px, py] = await pagePoint(page, 160, 180);
  await page.mouse.move(px, py);
  await page.mouse.down();
  let dx = 7;
  for (let i = 0; i < 60 * 30; i++) {
    if (i % 40 === 0) dx = -dx;
    await page.mouse.move(px + dx * (i % 40), py - (i % 7));
    await sleep(33);
  }
  await page.mouse.up();
  await page.keyboard.press('Escape'); // the game ends; the recording is offered
  await sleep(1500);
  const m1 = (await page.evaluate(() => window.snarlwyrm.stats())).machineMs;
  const text = await page.evaluate(() => window.snarlwyrm.recordingText());
  const minutes = (m1 - m0) / 60000;
  console.log(`a page recording: header ${headerBytes} bytes (the title picture in stored blocks), then ` +
    `${Math.round((text.length - headerBytes) / minutes)} bytes a minute of play with the mouse always moving ` +
    `(${text.length} bytes in all over ${minutes.toFixed(2)} minutes)`);

  // The largest recording the bounds allow: 64 MiB of one motion repeated ('='), some 67
  // million events.
  const options = fs.readFileSync(path.join(golden, 'title-options.rec'), 'utf8');
  const head = options.slice(0, options.indexOf('\nevents\n') + 8);
  const line = 'r m 1 ' + '='.repeat(65000) + '\n';
  const lines = Math.floor((64 * 1024 * 1024 - head.length) / line.length);
  fs.writeFileSync(path.join(work, 'recordings', 'largest.rec'), head + line.repeat(lines));
  const bytes = fs.statSync(path.join(work, 'recordings', 'largest.rec')).size;
  await page.goto(`${server.url}?watch=recordings/largest.rec&speed=3`);
  const watching = await waitFor('the largest recording playing', async () => {
    const s = await state();
    return s && s.now > 2 * second ? s : null;
  }, 120000);
  const js = await page.evaluate(() => (performance.memory ? performance.memory.usedJSHeapSize : 0));
  console.log(`the largest recording (${bytes} bytes, ${(watching.length / second / 86400).toFixed(1)} days): ` +
    `the page's module holds ${(watching.heapBytes / 1048576).toFixed(0)} MiB, its scripts ${(js / 1048576).toFixed(0)} MiB`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
