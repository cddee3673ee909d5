// The golden recordings (tests/golden) watched in the page in headless chromium: named in
// the page's address on the same site (?watch=recordings/NAME.rec), the screen at every
// retrace is the golden's at 1x and at 8x, and the frames the page shows are the runner's
// at their retraces; the buttons pause, go ten seconds back and ahead and end, the bar
// shows the time and skips; a recording opened with the button plays; the page's own
// scores are untouched; another version's recording, and one the game parts from, give
// a message saying what differs and where.
//
// usage: node --test tests/web/watch_test.mjs, with SNARLWYRM_WEB_DIR, SNARLWYRM_HEADLESS_EXE
// and SNARLWYRM_SOURCE_DIR (the sources, for tests/golden) set (scripts/test.sh sets them).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { differing, HANG_MS, inOrder, launch, serve, sleep, waitFor } from './harness.mjs';
import { readPng, writePng } from './png.mjs';

const webDir = process.env.SNARLWYRM_WEB_DIR;
const headlessExe = process.env.SNARLWYRM_HEADLESS_EXE;
const golden = path.join(process.env.SNARLWYRM_SOURCE_DIR || '', 'tests', 'golden');
const retraceCycles = 1193182 / 70.086;
const gapCycles = 31 * 60 * 1193182; // more than 2^31

let work, site, server, elsewhere, browser, page;
const run = inOrder({ timeout: 90000 });

const goldenHashes = (name) => zlib.gunzipSync(fs.readFileSync(path.join(golden, `${name}.hashes.gz`))).toString();
const watchState = () => page.evaluate(() => window.snarlwyrm.watchState());

// The frame the page shows and the retrace it is of, read at one moment.
async function shown() {
  const s = await page.evaluate(() => ({ state: window.snarlwyrm.watchState(), f: window.snarlwyrm.frameBase64() }));
  return { retrace: s.state.retrace, frame: { width: s.f.width, height: s.f.height, rgba: Buffer.from(s.f.rgba, 'base64') } };
}
// The runner's picture of a golden at a retrace.
function runnerShot(name, retrace) {
  const dir = fs.mkdtempSync(path.join(work, `${name}-${retrace}-`));
  execFileSync(headlessExe, ['--replay', path.join(golden, `${name}.rec`), '--shot-at', String(retrace), 'shot.png'],
    { cwd: dir, stdio: 'pipe' });
  return readPng(fs.readFileSync(path.join(dir, 'shot.png')));
}
async function shownIsRunners(name, what) {
  const s = await shown();
  const n = differing(s.frame, runnerShot(name, s.retrace));
  if (n) fs.writeFileSync(path.join(work, `${name}-${s.retrace}-page.png`), writePng(s.frame));
  assert.equal(n, 0, `${what}: at retrace ${s.retrace} the page shows other than the runner (${work})`);
  return s.retrace;
}
async function ended() {
  return waitFor('the end of the watching', async () => {
    const st = await page.evaluate(() => window.snarlwyrm.stats());
    return st.ended ? st : null;
  }, 60000);
}
async function watch(query) {
  await page.goto(`${server.url}?${query}`);
  await waitFor('the recording playing', async () => page.evaluate(() => window.snarlwyrm.ready), HANG_MS);
}
const note = () => page.evaluate(() => document.getElementById('note').textContent);
// A probe of a page that may be starting afresh: nothing until it is up again.
const settled = (probe) => async () => {
  try {
    return await probe();
  } catch (error) {
    return null; // the page was between two loads
  }
};
const table = () => page.evaluate(() => { try { return window.snarlwyrm.gameFile('snarl.dat'); } catch (e) { return null; } });

before(async () => {
  for (const [name, value] of Object.entries({ SNARLWYRM_WEB_DIR: webDir, SNARLWYRM_HEADLESS_EXE: headlessExe, golden })) {
    assert.ok(value && fs.existsSync(value), `${name} must name an existing file or folder`);
  }
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'snarlwyrm-web-watch-'));
  // The page and, on the same site, its recordings.
  site = path.join(work, 'site');
  fs.mkdirSync(path.join(site, 'recordings'), { recursive: true });
  for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data']) fs.copyFileSync(path.join(webDir, f), path.join(site, f));
  for (const name of ['title-options', 'name-entry', 'insect-wave']) {
    fs.copyFileSync(path.join(golden, `${name}.rec`), path.join(site, 'recordings', `${name}.rec`));
  }
  const options = fs.readFileSync(path.join(golden, 'title-options.rec'), 'utf8');
  fs.writeFileSync(path.join(site, 'recordings', 'other-version.rec'), options.replace(/^game .*$/m, 'game 0.0.1'));
  // Without its last event (the release of the click on QUIT) the game goes on past the end.
  const lines = options.trimEnd().split('\n');
  lines.splice(lines.length - 2, 1);
  fs.writeFileSync(path.join(site, 'recordings', 'parted.rec'), lines.join('\n') + '\n');
  // The title left alone for 31 minutes before the first move: a step of more cycles than
  // 32 bits hold.
  fs.writeFileSync(path.join(site, 'recordings', 'gap.rec'), options.replace(/\nevents\n\+(\d+) /, (m, n) => `\nevents\n+${Number(n) + gapCycles} `));
  // Another site (another port), which lets any page read what it sends; and on the
  // page's own site a recording that moves there, one that never ends, one sent a byte a
  // second, and one that is not there.
  elsewhere = await serve(path.join(golden), 0, {
    '/title-options.rec': (request, response) => {
      response.writeHead(200, { 'Access-Control-Allow-Origin': '*' });
      response.end(fs.readFileSync(path.join(golden, 'title-options.rec')));
    },
  });
  const endless = Buffer.from('# ' + 'x'.repeat(65000) + '\n');
  server = await serve(site, 0, {
    '/recordings/moved.rec': (request, response) => {
      response.writeHead(302, { Location: `${elsewhere.url}title-options.rec` }).end();
    },
    '/recordings/endless.rec': (request, response) => {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      response.write(fs.readFileSync(path.join(golden, 'title-options.rec')).toString().split('\nevents\n')[0] + '\n');
      const more = () => { while (response.write(endless)); };
      response.on('drain', more);
      request.on('close', () => response.destroy());
      more();
    },
    '/recordings/slow.rec': (request, response) => {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      const timer = setInterval(() => response.write('#'), 1000);
      request.on('close', () => { clearInterval(timer); response.destroy(); });
    },
  });
  browser = await launch();
  page = await (await browser.newContext({ viewport: { width: 960, height: 800 } })).newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (elsewhere) await elsewhere.close();
  if (work && !run.failed) fs.rmSync(work, { recursive: true, force: true });
  else if (work) console.log(`watch test: frames kept in ${work}`);
});

const { step } = run;

step('at 1x the screen at every retrace is the golden\'s, and the time is in the bar', async () => {
  await watch('watch=recordings/title-options.rec&frame-hashes');
  await sleep(1500);
  const time = await page.evaluate(() => document.getElementById('watch-time').textContent);
  assert.match(time, /^0:0[1-3] \/ 0:06$/, 'the bar\'s time');
  assert.match(await page.title(), /^Snarlwyrm - watching 0:0/);
  await page.screenshot({ path: path.join(work, 'watching-page.png') });
  const s = await ended();
  assert.equal(s.exitStatus, 0);
  assert.equal(await page.evaluate(() => window.snarlwyrm.frameHashes()), goldenHashes('title-options'));
});

step('at 8x the screen at every retrace is the golden\'s, and the frames shown are the runner\'s', async () => {
  await watch('watch=recordings/name-entry.rec&speed=3&frame-hashes');
  const tableBefore = await table();
  for (let i = 0; i < 3; i++) {
    await sleep(600);
    await shownIsRunners('name-entry', 'at 8x');
  }
  const s = await ended();
  assert.equal(s.exitStatus, 0);
  assert.equal(await page.evaluate(() => window.snarlwyrm.frameHashes()), goldenHashes('name-entry'));
  // The recording saved a name into its table, in memory: the page's own is as it was.
  assert.equal(await table(), tableBefore);
});

step('pause, ten seconds back and ahead land on the golden\'s frames; the bar skips; the keys work', async () => {
  await watch('watch=recordings/insect-wave.rec&speed=3');
  await waitFor('20 s into the recording', async () => (await watchState()).now > 20 * 1193182, 10000);
  await page.click('#watch-pause');
  await waitFor('the pause', async () => (await watchState()).state === 'paused', 3000);
  const paused = await shownIsRunners('insect-wave', 'paused');
  await sleep(500);
  assert.equal((await watchState()).retrace, paused, 'the machine moved while paused');

  await page.click('#watch-back'); // the page starts afresh, paused where it was asked
  await waitFor('ten seconds back', settled(async () => {
    const s = await page.evaluate(() => window.snarlwyrm.ready && window.snarlwyrm.watchState());
    return s && s.state === 'paused' && s.retrace < paused;
  }), 10000);
  const back = await shownIsRunners('insect-wave', 'ten seconds back');
  assert.ok(paused - back >= 700 && paused - back <= 702, `back from retrace ${paused} to ${back}`);

  await page.click('#watch-ahead');
  await waitFor('ten seconds ahead', async () => {
    const s = await watchState();
    return s.state === 'paused' && s.retrace > back;
  }, 10000);
  const ahead = await shownIsRunners('insect-wave', 'ten seconds ahead');
  assert.ok(ahead - back >= 700 && ahead - back <= 702, `ahead from retrace ${back} to ${ahead}`);

  // The bar: a later moment is reached at full speed.
  const to = Math.round((ahead + 1400) * retraceCycles);
  await page.evaluate((v) => {
    const bar = document.getElementById('watch-bar');
    bar.value = String(v);
    bar.dispatchEvent(new Event('change'));
  }, to);
  await waitFor('the moment chosen on the bar', async () => {
    const s = await watchState();
    return s.state === 'paused' && s.retrace >= ahead + 1399;
  }, 10000);
  await shownIsRunners('insect-wave', 'skipped with the bar');

  await page.keyboard.press('Space');
  await waitFor('playing again', async () => (await watchState()).state === 'playing', 3000);
  await page.keyboard.press('-');
  assert.equal((await watchState()).speed, 2, 'the - key');
  await page.click('#watch-speed');
  assert.equal((await watchState()).speed, 3, 'the speed button');
  await page.click('#watch-end');
  const s = await ended();
  assert.equal(s.exitStatus, 0);
});

step('a recording opened with the button plays', async () => {
  await page.goto(server.url);
  await waitFor('the page', async () => page.evaluate(() => window.snarlwyrm.ready), HANG_MS);
  await page.setInputFiles('#watch-file', path.join(golden, 'title-options.rec'));
  await waitFor('the recording playing', settled(async () => page.evaluate(() =>
    window.snarlwyrm.ready && location.search.startsWith('?watch') && window.snarlwyrm.watchState().now > 0)), 10000);
  assert.equal(Math.round((await watchState()).length / 1193182), 6);
  await page.keyboard.press('Escape');
  assert.equal((await ended()).exitStatus, 0);
});

step('another version\'s recording, and one the game parts from, say what differs and where', async () => {
  await watch('watch=recordings/other-version.rec');
  let s = await ended();
  assert.equal(s.exitStatus, 3);
  assert.match(await note(), /version 0\.0\.1 of the game and this is version \d/);

  await watch('watch=recordings/parted.rec&speed=3');
  await waitFor('the stop', async () => (await watchState()).state === 'stopped', 15000);
  assert.match(await note(), /parted from the recording/);
  assert.match(await note(), /retrace \d+/);
  await page.keyboard.press('Escape');
  s = await ended();
  assert.equal(s.exitStatus, 3);
});

step('a recording with a gap of 31 minutes plays: its times are read in 64 bits', async () => {
  await watch('watch=recordings/gap.rec&speed=3');
  const s = await watchState();
  assert.ok(s.length > gapCycles + 5 * 1193182 && s.length < gapCycles + 8 * 1193182, `its length: ${s.length}`);
  assert.equal(s.state, 'playing', 'it plays');
  assert.doesNotMatch(await note(), /cannot be watched/);
  await page.keyboard.press('Escape');
  assert.equal((await ended()).exitStatus, 0);
});

step('the watch bar lies beside or below the picture, never on it, at every size of page', async () => {
  await watch('watch=recordings/title-options.rec');
  for (const [width, height] of [[1280, 800], [1920, 1080], [960, 720], [390, 844], [844, 390]]) {
    await page.setViewportSize({ width, height });
    await sleep(200);
    const g = await page.evaluate(() => {
      const r = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return { bar: r('watchbar'), screen: r('screen'), end: r('watch-end'), time: r('watch-bar') };
    });
    const where = `${width}x${height}`;
    const apart = (a, b) => a.right <= b.left + 0.5 || b.right <= a.left + 0.5 || a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;
    assert.ok(g.bar.width > 0 && g.bar.height > 0, `${where}: the bar is shown`);
    assert.ok(apart(g.bar, g.screen), `${where}: the bar ${JSON.stringify(g.bar)} lies on the picture ${JSON.stringify(g.screen)}`);
    for (const [name, r] of [['End', g.end], ['the time', g.time]]) {
      assert.ok(r.left >= 0 && r.right <= width + 0.5 && r.top >= 0 && r.bottom <= height + 0.5, `${where}: ${name} is on the page`);
    }
  }
  await page.setViewportSize({ width: 960, height: 800 });
  await page.keyboard.press('Escape');
  await ended();
});

step('a dropped recording the page cannot keep says why: too large, or the storage refused', async () => {
  for (const [error, said] of [['QuotaExceededError', /too large for the page to keep \(22 bytes\)/], ['SecurityError', /refuses it the storage \(SecurityError\)/]]) {
    const context = await browser.newContext();
    await context.addInitScript((name) => {
      IDBObjectStore.prototype.put = function () { throw new DOMException('refused', name); };
    }, error);
    const p = await context.newPage();
    await p.goto(server.url);
    await waitFor('the page', async () => p.evaluate(() => window.snarlwyrm.ready), HANG_MS);
    await p.setInputFiles('#watch-file', { name: 'small.rec', mimeType: 'application/octet-stream', buffer: Buffer.from('snarlwyrm recording 1\n') });
    await waitFor(`the message for ${error}`, async () => said.test((await p.textContent('#note')) || ''), 5000,
      async () => `it says "${await p.textContent('#note')}"`);
    await context.close();
  }
});

// A recording named in the address is fetched as a recording is read: it must end on this
// site, be no larger than the format allows as it arrives, come in time, and where it
// cannot be had the page says why (where it said "it is cut short in its header").
step('a fetch that moves to another site, never ends, crawls or finds nothing is refused with its reason', async () => {
  await page.addInitScript(() => {
    window.snarlwyrmWatchLimits = { stallMs: 1500, slowAfterMs: 2000, leastBytesPerSecond: 1000 };
  });
  const cases = [
    ['moved', /sent from http:\/\/127\.0\.0\.1:\d+, not from this site/],
    ['endless', /larger than a recording may be/],
    ['slow', /the server sends it too slowly/],
    ['none', /cannot be fetched \(404 Not Found\)/],
  ];
  for (const [name, says] of cases) {
    await page.goto(`${server.url}?watch=recordings/${name}.rec`);
    const s = await ended();
    assert.equal(s.exitStatus, 2, `${name}: ${await note()}`);
    assert.match(await note(), says, name);
    assert.doesNotMatch(await note(), /cut short in its header/, name);
  }
});

// A recording of any size the format allows can be opened (more than the tab's session
// storage held, some 5 MB): this one is 7 MB.
step('a recording of 7 MB opened with the button plays', async () => {
  const options = fs.readFileSync(path.join(golden, 'title-options.rec'), 'utf8');
  const at = options.indexOf('\nevents\n') + 8;
  const padding = ('# ' + 'x'.repeat(65000) + '\n').repeat(110);
  const file = path.join(work, 'large.rec');
  fs.writeFileSync(file, options.slice(0, at) + padding + options.slice(at));
  assert.ok(fs.statSync(file).size > 7e6);
  await page.goto(server.url);
  await waitFor('the page', async () => page.evaluate(() => window.snarlwyrm.ready), HANG_MS);
  await page.setInputFiles('#watch-file', file);
  await waitFor('the recording playing', settled(async () => page.evaluate(() =>
    window.snarlwyrm.ready && location.search.startsWith('?watch') && window.snarlwyrm.watchState().now > 0)), 15000);
  assert.equal(Math.round((await watchState()).length / 1193182), 6);
  await page.keyboard.press('Escape');
  assert.equal((await ended()).exitStatus, 0);
});
