// The hall of fame in headless chromium, against the real snarlwyrm-hall serving the page:
// a game played to an entry, sent with the button after it, verified by the server's
// replay, listed in the hall, and watched from there in the page's own watcher.
//
// SNARLWYRM_WEB_DIR: the page (scripts/web.sh --build-only); SNARLWYRM_HALL_EXE: the server,
// with its snarlwyrm-headless beside it. SNARLWYRM_HALL_SHOT=FILE keeps a picture of the hall.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { clickAt, fireUntilScored, frame, inOrder, launch, pagePoint, sleep, waitFor } from './harness.mjs';

const webDir = process.env.SNARLWYRM_WEB_DIR;
const hallExe = process.env.SNARLWYRM_HALL_EXE;
let work, hall, url, browser, page;
const run = inOrder();

const { step } = run;

const text = (selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  return e && !e.hidden ? e.textContent : null;
}, selector);

async function hintSays(what, pattern) {
  await waitFor(`the hint line: ${what}`, async () => pattern.test(await text('#hint')), 10000,
    async () => `it says "${await text('#hint')}"`);
}

before(async () => {
  for (const [name, value] of Object.entries({ SNARLWYRM_WEB_DIR: webDir, SNARLWYRM_HALL_EXE: hallExe })) {
    assert.ok(value && fs.existsSync(value), `${name} must name an existing file or folder`);
  }
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'snarlwyrm-hall-web-'));
  const portFile = path.join(work, 'port');
  hall = spawn(hallExe, ['--listen', '127.0.0.1:0', '--port-file', portFile, '--database', path.join(work, 'hall.db'),
    '--web', webDir, '--workers', '1'], { stdio: ['ignore', 'ignore', fs.openSync(path.join(work, 'hall.log'), 'w')] });
  await waitFor('the hall\'s port', async () => fs.existsSync(portFile), 10000);
  url = `http://127.0.0.1:${fs.readFileSync(portFile, 'utf8').trim()}/`;
  browser = await launch();
  page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.goto(url);
});

after(async () => {
  if (browser) await browser.close();
  if (hall) hall.kill('SIGTERM');
  if (work && !run.failed) fs.rmSync(work, { recursive: true, force: true });
  else if (work) console.log(`hall test: the server's log and store kept in ${work}`);
});

step('the page served by the hall shows the hall, empty, and what "verified" means', async () => {
  await waitFor('the hall in the panel', async () => (await text('#hall-list')) === 'No verified entries yet.', 10000);
  assert.match(await text('#hall-means'), /cannot tell a person from a program/);
  assert.equal(await text('#hall-send'), null, 'nothing is offered before a game');
});

step('a game that made the table is sent only when asked, and verified with its place', async () => {
  await hintSays('the title', /Click PLAY|title/i);
  await clickAt(page, 120, 188); // PLAY
  await sleep(1500);
  const [mx, my] = await pagePoint(page, 160, 180);
  assert.ok(await fireUntilScored(page, mx, my, 15000), 'the game scored');
  await page.keyboard.press('Escape'); // ends the game
  await sleep(1500);
  await page.keyboard.press('Space'); // the key the game waits for
  await hintSays('the name field', /Type your initials/);
  await page.keyboard.type('HAL', { delay: 60 });
  await page.keyboard.press('Enter');
  await hintSays('the date field', /Enter keeps the date/);
  await page.keyboard.press('Enter');
  await hintSays('the table', /The best twenty/);
  await page.keyboard.press('Escape');
  await hintSays('the title', /Click PLAY/);
  const offer = await waitFor('the send button', async () => (await text('#hall-send')) ? await text('#hall-line') : null, 10000);
  assert.match(offer, /the inputs of the session and the high-score table it began with, and nothing else/);
  const sent = [];
  page.on('request', (r) => { if (r.method() === 'POST') sent.push(r.url()); });
  await sleep(500);
  assert.equal(sent.length, 0, 'nothing was sent before the button');
  await page.click('#hall-send');
  const outcome = await waitFor('the outcome', async () => {
    const line = await text('#hall-line');
    return /^(Verified|Refused|Not sent)/.test(line || '') ? line : null;
  }, 30000);
  assert.match(outcome, /^Verified: HAL \d+ \(place 1 in the table, 1 in the hall\)\.$/);
  assert.deepEqual(sent, [`${url}api/recordings`]);
});

step('the entry is listed in the hall and its game watched from there', async () => {
  const row = await waitFor('the entry in the hall', async () => {
    const t = await text('#hall-list li');
    return t && t.includes('HAL') ? t : null;
  }, 10000);
  assert.match(row, /^1\.HAL\d+level 1, /);
  if (process.env.SNARLWYRM_HALL_SHOT) await page.screenshot({ path: process.env.SNARLWYRM_HALL_SHOT });
  // On a page of about 4:3 the panel is one line above the picture: the hall is behind
  // How to play there, and back in the panel where it has room.
  const where = () => page.evaluate(() => {
    const hall = document.getElementById('hall');
    const r = (e) => e.getBoundingClientRect();
    return {
      inDialog: !!hall.closest('#help-dialog'),
      inPanel: !!hall.closest('#panel'),
      shown: hall.getClientRects().length > 0 && r(hall).height > 0,
      withinPanel: r(hall).bottom <= r(document.getElementById('panel')).bottom + 1,
      list: document.getElementById('hall-list').textContent,
    };
  });
  await page.setViewportSize({ width: 960, height: 720 });
  let w = await waitFor('the hall behind How to play', async () => { const x = await where(); return x.inDialog ? x : null; }, 3000);
  assert.equal(w.shown, false, 'not in the bar');
  await page.click('#how');
  w = await where();
  assert.ok(w.shown && /HAL/.test(w.list), JSON.stringify(w));
  if (process.env.SNARLWYRM_HALL_SHOT) await page.screenshot({ path: process.env.SNARLWYRM_HALL_SHOT.replace(/(\.png)?$/, '-960x720.png') });
  await page.click('#help-dialog form button');
  await page.setViewportSize({ width: 1280, height: 800 });
  w = await waitFor('the hall in the panel again', async () => { const x = await where(); return x.inPanel ? x : null; }, 3000);
  assert.ok(w.shown && w.withinPanel, JSON.stringify(w));
  const href = await page.getAttribute('#hall-list li a.hall-watch', 'href');
  assert.equal(href, '?watch=api%2Frecordings%2F1.rec');
  await page.click('#hall-list li a.hall-watch');
  await hintSays('watching', /Watching a recording/);
  const before = await frame(page);
  await sleep(1500);
  const later = await frame(page);
  assert.notDeepEqual(later.rgba, before.rgba, 'the recording plays');
});
