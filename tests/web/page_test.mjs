// The page as a player meets it, in headless chromium: the panel beside the picture (or
// behind "How to play"), the hint line at each state of the game, the machine standing
// still after the tab comes back until the click that takes the mouse, a name being
// typed kept when the tab closes, the game played without storage or with the storage
// refused, the page in one file opened from a folder, the page offline from its service
// worker and a new version served.
//
// usage: node --test tests/web/page_test.mjs, with SNARLWYRM_WEB_DIR (the page: build-web).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { spawn } from 'node:child_process';
import { chromium } from 'playwright-core';
import {
  clickAt, colourAt, differing, fingerTap as tapHeld, fireUntilScored, frame, HANG_MS, hint, hintSays, launch, pagePoint,
  pointAt, screenText, serve, sleep, stats, touch, waitFor,
} from './harness.mjs';
import { readPng } from './png.mjs';

const webDir = process.env.SNARLWYRM_WEB_DIR;
let browser, server, work;

before(async () => {
  assert.ok(webDir && fs.existsSync(path.join(webDir, 'index.html')), 'SNARLWYRM_WEB_DIR must name the built page');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'snarlwyrm-page-'));
  browser = await launch();
  server = await serve(webDir);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// A fresh context (its own storage) and page, with what the page throws kept.
async function open(url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options.context });
  if (options.init) await context.addInitScript(options.init);
  const page = await context.newPage();
  const thrown = [];
  page.on('pageerror', (e) => thrown.push(e.message));
  await page.goto(url || server.url);
  return { context, page, thrown };
}


async function title(page) {
  await waitFor('the title', async () => {
    const s = await stats(page);
    return s.firstPictureMs > 0 && s.ready && (await page.evaluate(() => window.snarlwyrm.frameWidth)) === 320;
  }, HANG_MS, async () => (!(await stats(page)).ready ? 'the game\'s module is not up'
    : `hint "${await hint(page)}", screen ${JSON.stringify((await screenText(page)).split('\n').filter((l) => l.trim()).slice(0, 4))}`));
  await pointAt(page, 160, 100);
}

async function startGame(page) {
  await clickAt(page, 120, 188);
  await waitFor('a game with the mouse captured', async () => (await stats(page)).captured, 5000);
}

// Fire held and the shooter swept until the score changes.
async function score(page) {
  const [x, y] = await pagePoint(page, 120, 188);
  const scored = await fireUntilScored(page, x, y, 15000);
  assert.ok(scored, 'fire held for 15 s scored nothing');
}

function overlap(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

test('the panel says what the game is and how to play it, beside the picture or behind How to play', async () => {
  const cases = [
    { viewport: { width: 1280, height: 800 }, layout: 'beside', controls: true },
    { viewport: { width: 1920, height: 1080 }, layout: 'beside', controls: true },
    { viewport: { width: 960, height: 720 }, layout: 'compact', controls: false },
    { viewport: { width: 390, height: 844 }, layout: 'below', controls: true, touch: true },
    { viewport: { width: 844, height: 390 }, layout: 'beside', controls: true, touch: true },
  ];
  for (const k of cases) {
    const { context, page, thrown } = await open(null, {
      context: { viewport: k.viewport, ...(k.touch ? { hasTouch: true, isMobile: true, deviceScaleFactor: 3 } : {}) },
    });
    await title(page);
    const seen = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      const visible = (id) => {
        const e = document.getElementById(id);
        return e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
      };
      return {
        layout: document.body.dataset.layout,
        screen: box('screen'),
        panel: box('panel'),
        name: document.querySelector('#panel h1').textContent,
        tagline: visible('tagline') ? document.getElementById('tagline').textContent : '',
        controls: visible('how-to-play'),
        how: visible('how'),
        // In the order they are shown in.
        headings: [...document.querySelectorAll('#how-to-play h2')]
          .sort((x, y) => x.getBoundingClientRect().top - y.getBoundingClientRect().top).map((h) => h.textContent),
      };
    });
    const where = `${k.viewport.width}x${k.viewport.height}`;
    assert.equal(seen.layout, k.layout, where);
    assert.equal(seen.name, 'Snarlwyrm', where);
    assert.ok(!overlap(seen.screen, seen.panel), `${where}: the panel is beside the picture, never over it`);
    assert.ok(seen.screen.right <= k.viewport.width + 0.5 && seen.screen.bottom <= k.viewport.height + 0.5, `${where}: the picture fits`);
    assert.ok(Math.abs(seen.screen.width * 3 - seen.screen.height * 4) <= 4, `${where}: the picture is 4:3`);
    assert.deepEqual(seen.headings, k.touch ? ['Touch', 'Mouse', 'Keys', 'Gamepad'] : ['Mouse', 'Keys', 'Gamepad', 'Touch'], where);
    assert.equal(seen.controls, k.controls, `${where}: the controls beside the picture`);
    assert.equal(seen.how, !k.controls, `${where}: "How to play" where they are not`);
    if (seen.how) {
      const bar = await page.evaluate(() => {
        const r = (e) => e.getBoundingClientRect();
        const panel = r(document.getElementById('panel'));
        const name = r(document.querySelector('#panel h1')), hint = r(document.getElementById('hint'));
        return {
          buttons: [...document.querySelectorAll('#panel button:not([hidden])')].every((b) => r(b).top >= panel.top && r(b).bottom <= panel.bottom && r(b).right <= panel.right),
          apart: name.right <= hint.left + 0.5,
        };
      });
      assert.ok(bar.buttons, `${where}: the bar's buttons are whole in it`);
      assert.ok(bar.apart, `${where}: the name and the hint side by side, not over each other`);
    }
    if (k.controls) assert.match(seen.tagline, /chain of segments/, where);
    if (!k.controls) {
      await page.click('#how');
      const dialog = await page.evaluate(() => {
        const d = document.getElementById('help-dialog');
        return { open: d.open, text: d.textContent };
      });
      assert.ok(dialog.open, 'How to play opens the controls');
      assert.match(dialog.text, /Right button[\s\S]*pauses/);
      await page.keyboard.press('Escape'); // the dialog's, not the game's
      assert.equal(await page.evaluate(() => document.getElementById('help-dialog').open), false);
      assert.equal((await stats(page)).ended, false, 'the Esc that closed the dialog did not quit');
    }
    assert.deepEqual(thrown, [], where);
    await context.close();
  }
});

test('the hint line follows the game: title, options, play, pause, the key after a game', async () => {
  const { context, page, thrown } = await open();
  await title(page);
  await hintSays(page, 'the title', /Click PLAY to start/);
  await clickAt(page, 40, 188);
  await waitFor('the options screen', async () => (await screenText(page)).includes('O P T I O N S'), 5000);
  await hintSays(page, 'the options', /Up and Down pick a line, Left and Right change it/);
  for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await title(page);
  await hintSays(page, 'the title again', /Click PLAY to start/);
  await startGame(page);
  await hintSays(page, 'play', /Steer with the mouse, hold the button to fire/);
  await page.mouse.down({ button: 'right' });
  await sleep(100);
  await page.mouse.up({ button: 'right' });
  await hintSays(page, 'the pause', /Paused/);
  await page.mouse.down({ button: 'right' });
  await sleep(100);
  await page.mouse.up({ button: 'right' });
  await hintSays(page, 'play after the pause', /Steer with the mouse/);
  await page.keyboard.press('Escape');
  await hintSays(page, 'the key awaited after a game', /Press a key/);
  await page.keyboard.press('Space');
  // A shot fired by the right button may have scored: then the table comes first.
  await waitFor('the title or the name field', async () => /Click PLAY to start|Type your initials/.test(await hint(page)), 5000);
  if (/Type your initials/.test(await hint(page))) {
    await page.keyboard.type('AB', { delay: 60 });
    await page.keyboard.press('Enter');
    await hintSays(page, 'the date field', /Enter keeps the date/);
    await page.keyboard.press('Enter');
    await hintSays(page, 'the table', /Esc goes back/);
    await page.keyboard.press('Escape');
  }
  await title(page);
  await hintSays(page, 'the title after the game', /Click PLAY to start/);
  assert.deepEqual(thrown, []);
  await context.close();
});

test('back on the tab in play, the machine waits for the click that takes the mouse back', async () => {
  const { context, page, thrown } = await open();
  const cdp = await context.newCDPSession(page);
  await title(page);
  await startGame(page);
  await sleep(500);
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  const other = await context.newPage();
  await other.bringToFront();
  await waitFor('the page away', async () => (await stats(page)).here === false, 3000);
  await page.bringToFront();
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await other.close();
  await waitFor('the page back', async () => (await stats(page)).here === true, 3000);
  const back0 = await stats(page);
  assert.ok(back0.waitingForClick, 'back in play, the machine waits for a click');
  assert.equal(back0.captured, false);
  await hintSays(page, 'the mouse to be taken back', /Welcome back\. Click to play on \(or press a key\)/);
  const f0 = await frame(page);
  await sleep(1000);
  const back1 = await stats(page);
  assert.ok(back1.ticks - back0.ticks <= 1, `${back1.ticks - back0.ticks} ticks before the click`);
  assert.equal(differing(f0, await frame(page)), 0, 'nothing moved on the field before the click');
  assert.notEqual(back1.audioState, 'running', 'the sound waits too');
  // The click is the page's: it takes the mouse, and the game goes on.
  await clickAt(page, 160, 170);
  const s = await waitFor('play again after the click', async () => {
    const st = await stats(page);
    return st.captured && !st.waitingForClick ? st : null;
  }, 3000);
  await sleep(500);
  const moving = await stats(page);
  assert.ok(moving.ticks - s.ticks >= 150, `${moving.ticks - s.ticks} ticks in half a second after the click`);
  await hintSays(page, 'play after the click', /Steer with the mouse/);
  assert.deepEqual(thrown, []);
  await context.close();
});

// A game that scores, then `name` typed into the name field.
async function typingAName(page, name = 'XY') {
  await title(page);
  await startGame(page);
  await sleep(500);
  await score(page);
  await page.keyboard.press('Escape');
  await hintSays(page, 'the key awaited after a game', /Press a key/);
  await page.keyboard.press('Space');
  await hintSays(page, 'the name field', /Type your initials/);
  await page.keyboard.type(name, { delay: 60 });
  await sleep(200);
  await hintSays(page, 'still the name field', /Type your initials/);
}

async function tableRow(page) {
  await title(page);
  await clickAt(page, 200, 188);
  return waitFor('the table', async () => {
    const l = (await screenText(page)).split('\n');
    return l.length > 3 && l[3].includes('1.') ? l[3] : null;
  }, 5000);
}

// The tab closes while the name is typed, on a machine slowed 4 and 6 times: the page
// gets no time of its own after its pagehide, so the entry has to be in the storage by
// the end of it.
for (const rate of [4, 6]) {
  test(`a name being typed is kept when the tab is closed on a machine ${rate} times slower, and there when the page opens again`, async () => {
    const { context, page, thrown } = await open();
    await typingAName(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.close({ runBeforeUnload: true });
    await waitFor('the tab closed', async () => page.isClosed(), 3000);
    const again = await context.newPage();
    again.on('pageerror', (e) => thrown.push(e.message));
    await again.goto(server.url);
    const row = await tableRow(again);
    assert.match(row, /^ 1\. XY +[1-9][0-9]* +1 /, 'the entry is there with its name as typed so far');
    await hintSays(again, 'the table', /Esc goes back/);
    assert.deepEqual(thrown, []);
    await context.close();
  });
}

// The browser lets go of a closed tab's locks only once it has torn the page down, which
// on a slow machine is long after the page's last moment: the next start takes the entry
// of a tab that closed all the same. Here another page of the site takes the lock as the
// closed tab lets it go, and holds it. An entry kept by a tab gone to the background
// waits for that tab to end, as the tab may yet come back and finish the name.
test('a name being typed is kept when the tab is closed though its lock outlives it; a living hidden tab\'s entry waits for that tab', async () => {
  const { context, page, thrown } = await open();
  await typingAName(page);
  const tabLocks = async (p) => (await p.evaluate(() => navigator.locks.query())).held.map((l) => l.name).filter((n) => /-tab-/.test(n));
  const [closingLock] = await tabLocks(page);
  assert.ok(closingLock, 'the tab holds a lock of its own');
  // The other page: no game (the page's manifest), the site's storage and locks.
  const holder = await context.newPage();
  await holder.goto(new URL('manifest.webmanifest', server.url).href);
  // A tab in the background, its name kept apart so far: score (4 bytes), level (2), name
  // (4) and date (9), as the table file lays them out.
  const bytes = Buffer.alloc(19);
  bytes.writeUInt32LE(1, 0);
  bytes.writeInt16LE(1, 4);
  bytes.write('HD ', 6, 'latin1');
  bytes.write(' 1/ 3/27', 10, 'latin1');
  await holder.evaluate(async ({ closing, hidden }) => {
    await new Promise((held) => navigator.locks.request('snarlwyrm-tab-hidden', () => {
      held();
      return new Promise(() => {});
    }));
    localStorage.setItem('snarlwyrm/snarl.dat/entry/hidden', JSON.stringify(hidden));
    window.tookClosing = false;
    navigator.locks.request(closing, () => {
      window.tookClosing = true;
      return new Promise(() => {});
    });
  }, { closing: closingLock, hidden: { saved: Date.now(), data: bytes.toString('base64') } });
  await page.close({ runBeforeUnload: true });
  await waitFor('the tab closed', async () => page.isClosed(), 3000);
  await waitFor('its lock held still', async () => holder.evaluate(() => window.tookClosing), 5000);
  const again = await context.newPage();
  again.on('pageerror', (e) => thrown.push(e.message));
  await again.goto(server.url);
  let rows = await tableRows(again);
  assert.match(rows[0], /^ 1\. XY +[1-9][0-9]* +1 /, rows.join('\n'));
  assert.equal(rows.filter((r) => /HD/.test(r)).length, 0, rows.join('\n'));
  const apart = () => again.evaluate(() => Object.keys(localStorage).filter((k) => /\/entry\//.test(k)).map((k) => k.replace(/.*\//, '')));
  assert.deepEqual(await apart(), ['hidden']);
  // The hidden tab ends: the next start takes its entry in, and the closed tab's is there once.
  await holder.close();
  await waitFor('the hidden tab\'s lock let go', async () => (await tabLocks(again)).every((n) => !/-tab-hidden$/.test(n)), 5000);
  await again.reload();
  rows = await tableRows(again);
  assert.match(rows[0], /^ 1\. XY +[1-9][0-9]* +1 /, rows.join('\n'));
  assert.match(rows[1], /^ 2\. HD +1 +1 /, rows.join('\n'));
  assert.equal(rows.filter((r) => /XY/.test(r)).length, 1, rows.join('\n'));
  assert.deepEqual(await apart(), []);
  assert.deepEqual(thrown, []);
  await context.close();
});

// ---- a hidden tab that is ended, a tab closed beside another's save ------------------------

// A browser of its own on a profile folder that outlives it, started here so that it can
// be killed outright (SIGKILL: no close, no pagehide, as a phone ends a tab it hid).
async function ownBrowser(profile) {
  const child = spawn(process.env.CHROMIUM || '/usr/bin/chromium', [
    '--headless', '--no-sandbox', '--remote-debugging-port=0', `--user-data-dir=${profile}`, '--no-first-run',
    '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const ws = await new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (d) => {
      text += d;
      const m = /DevTools listening on (ws:\S+)/.exec(text);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`chromium ended (${code}): ${text}`)));
  });
  child.stderr.resume();
  const browser = await chromium.connectOverCDP(ws);
  const context = browser.contexts()[0];
  const kill = async () => {
    const gone = new Promise((resolve) => child.once('exit', resolve));
    process.kill(child.pid, 'SIGKILL');
    await gone;
  };
  return { browser, context, kill };
}

// Whether any file of the profile holds `text` (the storage has it on disk).
function onDisk(profile, text) {
  const needle = Buffer.from(text, 'latin1');
  const look = (dir) => fs.readdirSync(dir, { withFileTypes: true }).some((e) => {
    const f = path.join(dir, e.name);
    if (e.isDirectory()) return look(f);
    try { return fs.readFileSync(f).includes(needle); } catch { return false; }
  });
  return look(profile);
}

// The page sent to the background and back. Headless Chromium keeps every page visible
// (another tab in front, a frozen page, a window minimised all leave it so), so the page's
// document says it is hidden and tells its listeners, as a browser does when its tab goes
// behind another: the page's own handlers run as they would.
const visibility = (hidden) => {
  for (const [name, value] of [['hidden', hidden], ['visibilityState', hidden ? 'hidden' : 'visible']]) {
    Object.defineProperty(document, name, { configurable: true, get: () => value });
  }
  document.dispatchEvent(new Event('visibilitychange'));
};
async function hide(page) {
  await page.evaluate(visibility, true);
  await waitFor('the page away', async () => (await stats(page)).here === false, 3000);
}
async function show(page) {
  await page.evaluate(visibility, false);
  await waitFor('the page back', async () => (await stats(page)).here === true, 3000);
}

// The table's rows with a name, from the page's table screen.
async function tableRows(page) {
  await tableRow(page);
  return (await screenText(page)).split('\n').slice(3, 23);
}

test('a name being typed is kept when a hidden tab is ended without a pagehide, and is in the table at the next visit', async () => {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  let own = await ownBrowser(profile);
  try {
    const page = await own.context.newPage();
    const thrown = [];
    page.on('pageerror', (e) => thrown.push(e.message));
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(server.url);
    await typingAName(page);
    await hide(page);
    const kept = await waitFor('the entry kept apart', async () => page.evaluate(() => {
      const key = Object.keys(localStorage).find((k) => /\/snarl\.dat\/entry\//.test(k));
      return key ? JSON.parse(localStorage.getItem(key)).data : null;
    }), 3000);
    assert.deepEqual(thrown, []);
    // The storage has it on disk (IndexedDB's log, or localStorage's once it commits).
    await waitFor('the entry on disk', async () => onDisk(profile, kept), 20000);
    await own.kill();
    own = await ownBrowser(profile);
    const again = await own.context.newPage();
    again.on('pageerror', (e) => thrown.push(e.message));
    await again.setViewportSize({ width: 1280, height: 800 });
    await again.goto(server.url);
    const rows = await tableRows(again);
    assert.match(rows[0], /^ 1\. XY +[1-9][0-9]* +1 /, 'the entry is there with its name as typed so far');
    assert.equal(rows.filter((r) => /XY/.test(r)).length, 1, rows.join('\n'));
    assert.equal(await again.evaluate(() => Object.keys(localStorage).filter((k) => /\/entry\//.test(k)).length), 0,
      'once in the table, the entry is kept apart no longer');
    // A second visit finds it once still.
    await again.reload();
    assert.equal((await tableRows(again)).filter((r) => /XY/.test(r)).length, 1);
    assert.deepEqual(thrown, []);
  } finally {
    await own.kill();
  }
});

test('a name hidden halfway, then finished back on the tab, is in the table once, as finished', async () => {
  const { context, page, thrown } = await open();
  await typingAName(page);
  await hide(page);
  await waitFor('the entry kept apart', async () => page.evaluate(() => Object.keys(localStorage).some((k) => /\/entry\//.test(k))), 3000);
  await show(page);
  await page.keyboard.type('Z');
  await page.keyboard.press('Enter');
  await sleep(150);
  await page.keyboard.press('Enter');
  await waitFor('the table after the entry', async () => /Press \[Esc\]/.test(await screenText(page)), 20000);
  await page.keyboard.press('Escape');
  // A tab that ends now leaves nothing apart, and the next one finds the one entry.
  await page.close();
  const again = await context.newPage();
  again.on('pageerror', (e) => thrown.push(e.message));
  await again.goto(server.url);
  const rows = await tableRows(again);
  assert.match(rows[0], /^ 1\. XYZ +[1-9][0-9]* +1 /, rows.join('\n'));
  assert.equal(rows.filter((r) => /XY/.test(r)).length, 1, rows.join('\n'));
  assert.deepEqual(thrown, []);
  await context.close();
});

test('a tab closed with a name typed beside another tab saving its entry in the same moment: both entries kept', async () => {
  const { context, page: closing, thrown } = await open();
  const saving = await context.newPage();
  saving.on('pageerror', (e) => thrown.push(e.message));
  await saving.goto(server.url);
  await closing.bringToFront();
  await typingAName(closing);
  await hide(closing);
  await saving.bringToFront();
  // The other tab: its entry typed, its date field ended at the moment the first closes.
  await typingAName(saving, 'QW');
  await saving.keyboard.press('Enter');
  await hintSays(saving, 'the date field', /Enter keeps the date/);
  await Promise.all([saving.keyboard.press('Enter'), closing.close({ runBeforeUnload: true })]);
  await waitFor('the other tab\'s table', async () => /Press \[Esc\]/.test(await screenText(saving)), 20000);
  await saving.close();
  const again = await context.newPage();
  again.on('pageerror', (e) => thrown.push(e.message));
  await again.goto(server.url);
  const rows = await tableRows(again);
  assert.equal(rows.filter((r) => /XY/.test(r)).length, 1, rows.join('\n'));
  assert.equal(rows.filter((r) => /QW/.test(r)).length, 1, rows.join('\n'));
  assert.deepEqual(thrown, []);
  await context.close();
});

test('without storage, or with the storage refused, the game plays and says once that scores are not kept', async () => {
  const cases = [
    { what: 'no IndexedDB', init: () => { delete window.indexedDB; } },
    {
      what: 'the store refused at once',
      init: () => {
        IDBFactory.prototype.open = function () { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); };
      },
    },
    {
      what: 'the store refused on its way',
      init: () => {
        IDBFactory.prototype.open = function () {
          const request = { error: new DOMException('Internal error opening backing store.', 'UnknownError') };
          setTimeout(() => request.onerror && request.onerror({ preventDefault() {} }), 10);
          return request;
        };
      },
    },
  ];
  for (const k of cases) {
    const { context, page, thrown } = await open(null, { init: k.init });
    await title(page);
    const s = await stats(page);
    assert.equal(s.storageReady, false, k.what);
    assert.match(s.notice, /Your scores will not be kept/, k.what);
    assert.equal(await page.locator('#notice').count(), 1);
    await startGame(page);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Space');
    await title(page);
    assert.deepEqual(thrown, [], `${k.what}: nothing thrown`);
    await context.close();
  }
});

test('the page in one file plays from a folder; the page of many files there says what to open', async () => {
  const single = await open(pathToFileURL(path.resolve(webDir, 'snarlwyrm.html')).href);
  await title(single.page);
  await startGame(single.page);
  assert.deepEqual(single.thrown, []);
  await single.context.close();

  const split = await open(pathToFileURL(path.resolve(webDir, 'index.html')).href);
  await waitFor('the notice', async () => /Open snarlwyrm\.html/.test((await split.page.textContent('#notice')) || ''), 5000);
  await split.context.close();
});

// A copy of the page served from a folder of its own, which a test may change.
async function servedCopy(name) {
  const dir = path.join(work, name);
  fs.cpSync(webDir, dir, { recursive: true, filter: (f) => !/[/\\](host|page)$/.test(f) });
  return { dir, server: await serve(dir) };
}

async function underServiceWorker(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitFor('the page under its service worker', async () => {
    await page.reload();
    return page.evaluate(() => navigator.serviceWorker.controller !== null);
  }, 15000);
}

test('offline after a first load, the page loads and plays', async () => {
  const copy = await servedCopy('offline');
  const { context, page, thrown } = await open(copy.server.url);
  await title(page);
  await underServiceWorker(page);
  await copy.server.close();
  await context.setOffline(true);
  await page.reload();
  await title(page);
  assert.equal(await page.isVisible('#single'), false, 'offline, the game in one file is not offered');
  await context.setOffline(false);
  await waitFor('the game in one file offered again online', async () => page.isVisible('#single'), 3000);
  await context.setOffline(true);
  await startGame(page);
  assert.deepEqual(thrown, []);
  await context.close();
});

test('a new version served is installed by the service worker and starts at the next load', async () => {
  const copy = await servedCopy('update');
  const { context, page, thrown } = await open(copy.server.url);
  await title(page);
  await underServiceWorker(page);
  // A new build: a changed page, and the service worker with its new version.
  const html = path.join(copy.dir, 'index.html'), sw = path.join(copy.dir, 'sw.js');
  fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('</body>', '<p id="new-version" hidden></p></body>'));
  fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const VERSION = '[^']*'/, "const VERSION = 'a-new-one'"));
  await page.reload();
  await title(page);
  assert.equal(await page.locator('#new-version').count(), 0, 'this load still comes from the kept version');
  await waitFor('the notice of a new version', async () => /A new version of the game is ready/.test((await page.textContent('#notice')) || ''), 10000);
  await page.reload();
  await title(page);
  assert.equal(await page.locator('#new-version').count(), 1, 'the next load is the new version');
  assert.deepEqual(thrown, []);
  await context.close();
  await copy.server.close();
});

// ---- on a phone, and for every hand ----------------------------------------------------

const phone = (width, height) => ({ viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
// The card of the gestures, seen on an earlier visit.
const gesturesSeen = () => localStorage.setItem('snarlwyrm-gestures-seen', '1');

const fingerTap = (cdp, x, y) => tapHeld(cdp, x, y, 80, 150);
const box = (page, selector) => page.evaluate((s) => document.querySelector(s).getBoundingClientRect().toJSON(), selector);

// Scrolling as the page tells it: under way from a scroll event until its scrollend.
const watchScrolls = () => {
  window.scrolling = false;
  document.addEventListener('scroll', () => { window.scrolling = true; }, true);
  document.addEventListener('scrollend', () => { window.scrolling = false; }, true);
};
// Two animation frames, after which what the compositor scrolled has reached the page's
// script (its scroll events with it).
const twoFrames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

// Swipes the panel with a finger until the control is whole inside it and the page, then
// gives its centre; fails when ten swipes do not bring it there. The finger rests before
// it lifts, longer than the browser's 40 ms after which a pointer counts as stopped, so
// that no fling carries the panel on; and the next look waits for the scroll's end, so
// that a control is never found, or tapped, where the panel is still moving it from.
async function reach(page, cdp, control) {
  for (let i = 0; i < 10; ++i) {
    const at = await page.evaluate((c) => {
      const e = document.querySelector(c), p = document.getElementById('panel');
      const r = e.getBoundingClientRect(), q = p.getBoundingClientRect();
      const top = Math.max(q.top, 0), bottom = Math.min(q.bottom, innerHeight);
      return { r: r.toJSON(), top, bottom, left: q.left, middle: [q.left + q.width / 2, (top + bottom) / 2] };
    }, control);
    if (at.r.top >= at.top && at.r.bottom <= at.bottom) return [at.r.left + at.r.width / 2, at.r.top + at.r.height / 2];
    // The finger goes down by the panel's left edge, clear of its buttons, and slides;
    // the first few pixels of a slide only tell the browser it is one (its touch slop,
    // 15 here), and do not scroll.
    const slop = 30;
    const distance = at.r.top < at.top ? Math.min(200, at.top - at.r.top + 10 + slop) : -Math.min(200, at.r.bottom - at.bottom + 10 + slop);
    const [x, y0] = [at.left + 6, at.middle[1] - distance / 2];
    await page.evaluate(() => { window.scrolling = false; });
    await touch(cdp, 'touchStart', [[x, y0, 1]]);
    for (let step = 1; step <= 8; ++step) {
      await touch(cdp, 'touchMove', [[x, y0 + (distance * step) / 8, 1]]);
      await sleep(16);
    }
    await sleep(100);
    await touch(cdp, 'touchEnd', []);
    await page.evaluate(twoFrames);
    await waitFor(`the panel at rest after a swipe towards ${control}`, () => page.evaluate(() => !window.scrolling), HANG_MS);
  }
  throw new Error(`${control} cannot be brought into the panel with a finger`);
}

test('on a phone held either way, a finger reaches and uses every control of the panel while the picture stays put', async () => {
  for (const [width, height] of [[390, 844], [844, 390]]) {
    const where = `${width}x${height}`;
    const { context, page, thrown } = await open(null, { context: phone(width, height), init: `(${watchScrolls})(); (${gesturesSeen})();` });
    const cdp = await context.newCDPSession(page);
    await title(page);
    const picture = await box(page, '#screen');
    await fingerTap(cdp, ...(await reach(page, cdp, '#settings')));
    assert.equal(await page.evaluate(() => document.getElementById('settings-panel').hidden), false, `${where}: Settings opens its panel`);
    const controls = await page.evaluate(() => [...document.querySelectorAll('#panel button, #panel input, #panel select, #panel a[href], #panel summary')]
      .filter((e) => e.getClientRects().length > 0 && e.type !== 'file')
      .map((e) => (e.id ? `#${e.id}` : e.tagName === 'SUMMARY' ? '#recordings summary' : null)));
    assert.ok(controls.length >= 12 && !controls.includes(null), `${where}: every control can be named (${controls})`);
    for (const control of controls) {
      const [x, y] = await reach(page, cdp, control);
      const hit = await page.evaluate(([c, px, py]) => {
        const e = document.elementFromPoint(px, py), want = document.querySelector(c);
        return e === want || want.contains(e) || (e && e.control === want);
      }, [control, x, y]);
      assert.ok(hit, `${where}: ${control} is under the finger that reaches it`);
      assert.ok(x >= 0 && x <= width && y >= 0 && y <= height, `${where}: ${control} at ${x},${y} is on the screen`);
    }
    // A slider moves under the finger: the volume, near its low end.
    await reach(page, cdp, '#setting-volume');
    const v = await box(page, '#setting-volume');
    await fingerTap(cdp, v.left + v.width * 0.1, v.top + v.height / 2);
    const volume = await page.evaluate(() => JSON.parse(localStorage.getItem('snarlwyrm-settings')).volume);
    assert.ok(volume < 40, `${where}: the volume slider tapped near its low end keeps ${volume}`);
    assert.deepEqual(await box(page, '#screen'), picture, `${where}: the picture stayed where it was while the panel scrolled`);
    assert.deepEqual(thrown, [], where);
    await context.close();
  }
});

test('the page is laid out from its first paint: it shifts by less than 0.1 as it loads', async () => {
  const watchShifts = () => {
    window.shifts = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (!e.hadRecentInput) window.shifts.push(e.value);
    }).observe({ type: 'layout-shift', buffered: true });
  };
  for (const options of [{ viewport: { width: 1280, height: 800 } }, { viewport: { width: 1920, height: 1080 } }, phone(390, 844), phone(844, 390)]) {
    const { context, page } = await open(null, { context: options, init: `(${watchShifts})(); (${gesturesSeen})();` });
    await title(page);
    await sleep(500);
    const shifts = await page.evaluate(() => window.shifts);
    const total = shifts.reduce((a, b) => a + b, 0);
    assert.ok(total < 0.1, `${options.viewport.width}x${options.viewport.height}: the layout shifted by ${total.toFixed(3)} (${shifts.map((s) => s.toFixed(3))})`);
    await context.close();
  }
});

// A pad whose buttons and stick the test sets (the standard mapping).
const fakePad = () => {
  const pad = { index: 0, id: 'test pad', connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
  window.testPad = pad;
  navigator.getGamepads = () => [pad];
};

test('the hint speaks the hand that last played: mouse and keys, a finger, a pad', async () => {
  const { context, page, thrown } = await open(null, { context: { hasTouch: true }, init: `(${fakePad})(); (${gesturesSeen})();` });
  const cdp = await context.newCDPSession(page);
  await title(page); // the mouse on the title
  await hintSays(page, 'the mouse on the title', /^Click PLAY to start/);
  const [sx, sy] = await pagePoint(page, 160, 60); // the sky: a tap there clicks nothing
  await fingerTap(cdp, sx, sy);
  await hintSays(page, 'a finger on the title', /^Tap PLAY to start/);
  await page.evaluate(() => { window.testPad.axes[0] = 0.05; }); // within the dead zone
  await hintSays(page, 'a pad on the title', /^Press A on PLAY/);
  await pointAt(page, 150, 90);
  await hintSays(page, 'the mouse again', /^Click PLAY to start/);
  await startGame(page);
  await hintSays(page, 'the mouse in play', /^Steer with the mouse/);
  await page.evaluate(() => { window.testPad.axes[0] = 0.06; });
  await hintSays(page, 'a pad in play', /^Steer with the stick/);
  await page.keyboard.press('s');
  await hintSays(page, 'a key in play', /^Steer with the mouse/);
  await fingerTap(cdp, sx, sy);
  await hintSays(page, 'a finger in play', /^Slide a finger/);
  assert.deepEqual(thrown, []);
  await context.close();
});

test('the fingers of a pause may come up in either order, and a second finger pauses again after', async () => {
  const { context, page, thrown } = await open(null, { context: phone(390, 844), init: gesturesSeen });
  const cdp = await context.newCDPSession(page);
  await title(page);
  const screen = () => page.evaluate(() => Object.keys(Names.Screen).find((name) => Names.Screen[name] === Module._snarl_screen()));
  const PLAY = 'play', WAITING = 'pause';
  const [px, py] = await pagePoint(page, 120, 188);
  await fingerTap(cdp, px, py);
  await waitFor('play after a tap on PLAY', async () => (await screen()) === PLAY, 5000);
  await sleep(500);
  const [x, y] = await pagePoint(page, 160, 120);
  const pause = async (order, what) => {
    await touch(cdp, 'touchStart', [[x, y, 1]]);
    await sleep(100);
    await touch(cdp, 'touchStart', [[x, y, 1], [x + 60, y + 40, 2]]);
    await waitFor(`${what}: the pause of a second finger`, async () => (await screen()) === WAITING, 3000);
    await touch(cdp, 'touchEnd', order === 'second first' ? [[x, y, 1]] : [[x + 60, y + 40, 2]]);
    await sleep(100);
    await touch(cdp, 'touchEnd', []);
    await sleep(300);
    assert.equal(await screen(), WAITING, `${what}: still paused once both fingers are up`);
    await fingerTap(cdp, x, y);
    await waitFor(`${what}: play after one tap`, async () => (await screen()) === PLAY, 3000);
    await sleep(300);
  };
  await pause('second first', 'the pausing finger up first');
  await pause('steering first', 'the steering finger up first');
  await pause('second first', 'a pause after that');
  assert.deepEqual(thrown, []);
  await context.close();
});

test('a finger\'s first visit shows the gestures once', async () => {
  const { context, page, thrown } = await open(null, { context: phone(390, 844) });
  await title(page);
  const card = () => page.evaluate(() => ({ open: document.getElementById('gestures').open, text: document.getElementById('gestures').textContent }));
  const first = await card();
  assert.ok(first.open, 'the card is shown at the first visit');
  assert.match(first.text, /second finger to pause/);
  await page.tap('#gestures-close');
  assert.equal((await card()).open, false, 'Got it puts it away');
  await page.reload();
  await title(page);
  assert.equal((await card()).open, false, 'it is not shown again');
  assert.deepEqual(thrown, []);
  await context.close();
});

test('a settings slider used with the mouse gives the arrow keys back to the game; from the keyboard it keeps them', async () => {
  const { context, page, thrown } = await open();
  await title(page);
  await page.click('#settings');
  const speed = () => page.evaluate(() => Number(document.getElementById('setting-mouseSpeed').value));
  const s = await box(page, '#setting-mouseSpeed');
  await page.mouse.click(s.left + s.width * 0.5, s.top + s.height / 2);
  const set = await speed();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.equal(await speed(), set, 'the arrows moved the slider after the mouse let it go');
  await page.focus('#setting-mouseSpeed');
  await page.keyboard.press('ArrowRight');
  assert.ok(await speed() > set, 'a slider reached from the keyboard takes the arrows');
  assert.deepEqual(thrown, []);
  await context.close();
});

test('the page passes the accessibility checks (axe-core) on a desktop and a phone, with the settings open', async () => {
  const axe = path.join(path.dirname(new URL(import.meta.url).pathname), 'node_modules', 'axe-core', 'axe.min.js');
  for (const options of [{ viewport: { width: 1280, height: 800 } }, phone(390, 844), { viewport: { width: 960, height: 720 } }]) {
    const { context, page } = await open(null, { context: options, init: gesturesSeen });
    await title(page);
    await page.click('#settings');
    await page.addScriptTag({ path: axe });
    const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(violations, [], `${options.viewport.width}x${options.viewport.height}`);
    await context.close();
  }
});

// Whole pixels and the monitor's look redraw only the parts of the frame that changed
// (the monitor's, as far as their glow reaches): in play, the canvas as those redraws
// left it is the look drawn whole from the same frame, device pixel for device pixel.
test('the picture sharp, in whole pixels or as on a monitor, drawn in parts as a game goes on, is the picture drawn whole', async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 1920, height: 1080 }]) {
    for (const scale of ['sharp', 'integer', 'crt']) {
      const where = `${scale} at ${viewport.width}x${viewport.height}`;
      const { context, page, thrown } = await open(null, {
        context: { viewport }, init: `localStorage.setItem('snarlwyrm-settings', '{"scale":"${scale}"}')`,
      });
      await title(page);
      await startGame(page);
      const [x, y] = await pagePoint(page, 120, 188);
      await page.mouse.down();
      for (let i = 0; i < 12; ++i) {
        await page.mouse.move(x + 40 * Math.sin(i), y - 10 * (i % 3));
        await sleep(120);
      }
      await page.mouse.up();
      // At once, between two frames: the canvas as it is, then redrawn whole.
      const seen = await page.evaluate(() => {
        const c = document.getElementById('screen'), ctx = c.getContext('2d');
        const before = ctx.getImageData(0, 0, c.width, c.height).data;
        const drawn = window.snarlwyrm.framesDrawn;
        window.snarlwyrm.layoutChanged = true;
        window.snarlwyrm.present();
        const after = ctx.getImageData(0, 0, c.width, c.height).data;
        let differ = 0;
        for (let i = 0; i < before.length; i += 4) {
          if (before[i] !== after[i] || before[i + 1] !== after[i + 1] || before[i + 2] !== after[i + 2]) ++differ;
        }
        return { differ, drawn, mode: Picture.mode };
      });
      assert.equal(seen.mode, scale, where);
      assert.ok(seen.drawn > 20, `${where}: the game drew frames (${seen.drawn})`);
      assert.equal(seen.differ, 0, `${where}: device pixels drawn in parts differ from the picture drawn whole`);
      assert.deepEqual(thrown, [], where);
      await context.close();
    }
  }
});

test('the picture sharp, in whole pixels or as on a monitor, as the settings choose', async () => {
  for (const scale of ['sharp', 'integer', 'crt']) {
    const { context, page, thrown } = await open(null, { init: `localStorage.setItem('snarlwyrm-settings', '{"scale":"${scale}"}')` });
    await title(page);
    // A game paused: a picture that stands still.
    await startGame(page);
    await sleep(300);
    await page.mouse.down({ button: 'right' });
    await sleep(100);
    await page.mouse.up({ button: 'right' });
    await hintSays(page, 'the pause', /Paused/);
    await sleep(300);
    const g = await page.evaluate(() => {
      const c = document.getElementById('screen'), r = c.getBoundingClientRect();
      const m = Module._snarl_whole_multiples(c.width, c.height, 320, 200);
      return { x: r.left, y: r.top, width: r.width, height: r.height, backing: [c.width, c.height], kx: m >> 16, ky: m & 0xFFFF };
    });
    assert.deepEqual(g.backing, [Math.round(g.width), Math.round(g.height)], `${scale}: the canvas has the box's pixels`);
    const f = await frame(page);
    const shot = readPng(await page.screenshot({ clip: { x: g.x, y: g.y, width: g.width, height: g.height } }));
    const at = (x, y) => { const i = 4 * (y * shot.width + x); return (shot.rgba[i] << 16) | (shot.rgba[i + 1] << 8) | shot.rgba[i + 2]; };
    const lum = (c) => ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255);
    if (scale === 'integer') {
      const ox = Math.floor((shot.width - 320 * g.kx) / 2), oy = Math.floor((shot.height - 200 * g.ky) / 2);
      let wrong = 0;
      for (let y = 0; y < shot.height; ++y) {
        for (let x = 0; x < shot.width; ++x) {
          const sx = Math.floor((x - ox) / g.kx), sy = Math.floor((y - oy) / g.ky);
          const inside = x >= ox && y >= oy && sx < 320 && sy < 200;
          if (at(x, y) !== (inside ? colourAt(f, sx, sy) : 0)) ++wrong;
        }
      }
      assert.equal(wrong, 0, `every device pixel is its screen pixel's, ${g.kx} x ${g.ky}, or the black border`);
      assert.ok(ox > 0 || oy > 0, 'a box of no whole multiple has a border');
    } else {
      let wrong = 0, upper = 0, lower = 0;
      for (let sy = 0; sy < 200; ++sy) {
        for (let sx = 0; sx < 320; ++sx) {
          const x = Math.floor(((sx + 0.5) * shot.width) / 320);
          const top = Math.floor(((sy + 0.3) * shot.height) / 200), bottom = Math.floor(((sy + 0.85) * shot.height) / 200);
          if (scale === 'sharp' && at(x, Math.floor(((sy + 0.5) * shot.height) / 200)) !== colourAt(f, sx, sy)) ++wrong;
          upper += lum(at(x, top));
          lower += lum(at(x, bottom));
        }
      }
      if (scale === 'sharp') {
        assert.equal(wrong, 0, 'the centre of every screen pixel has its colour');
        assert.ok(Math.abs(lower - upper) < upper * 0.02, 'no lines across the picture');
      } else {
        assert.ok(lower < upper * 0.8, `the lower part of each row is darker (${lower} against ${upper})`);
      }
    }
    assert.deepEqual(thrown, [], scale);
    await context.close();
  }
});

test('the picture\'s look is chosen in the settings and kept', async () => {
  const { context, page, thrown } = await open();
  await title(page);
  await page.click('#settings');
  await page.selectOption('#setting-scale', 'integer');
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('snarlwyrm-settings')).scale);
  assert.equal(kept, 'integer');
  await sleep(200);
  const g = await box(page, '#screen');
  const shot = readPng(await page.screenshot({ clip: { x: g.left, y: g.top, width: 4, height: g.height } }));
  assert.ok(shot.rgba.every((v, i) => i % 4 === 3 || v === 0), 'the left edge of the box is the border, black');
  await page.reload();
  await title(page);
  assert.equal(await page.evaluate(() => document.getElementById('setting-scale').value), 'integer', 'the choice is there after a reload');
  assert.deepEqual(thrown, []);
  await context.close();
});

// ---- a save that does not reach the storage says so --------------------------------------

// A game that scores, the name typed and both fields ended: the table as it is then.
async function aNameEntered(page) {
  await typingAName(page);
  await page.keyboard.press('Enter');
  await sleep(150);
  await page.keyboard.press('Enter');
  return waitFor('the table after the entry', async () => {
    const t = await screenText(page);
    return /Press \[Esc\]/.test(t) ? t : null;
  }, 20000, async () => JSON.stringify(await screenText(page)));
}

test('a table the page\'s storage refuses to keep says so under the table', async () => {
  // The storage fills up: IndexedDB aborts its writes and localStorage throws at every one.
  // Once the game has loaded, its table kept; or from the start, where the empty storage
  // never took the first table the game made, and the entry's save is the first it keeps.
  const full = () => {
    window.fillStorage = () => {
      const full = () => new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      Storage.prototype.setItem = function () { throw full(); };
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function () {
        const request = put.apply(this, arguments);
        this.transaction.abort();
        return request;
      };
    };
  };
  for (const fromTheStart of [false, true]) {
    const init = fromTheStart ? `(${full})(); window.fillStorage();` : full;
    const { context, page, thrown } = await open(null, { init });
    await title(page);
    if (!fromTheStart) await page.evaluate(() => window.fillStorage());
    const table = await aNameEntered(page);
    assert.match(table, /The table could not be saved\./, `from the start: ${fromTheStart}\n${table}`);
    assert.deepEqual(thrown, []);
    await context.close();
  }
});

test('a save waits for another tab\'s hold on the scores only so long, then says it could not save', async () => {
  const { context, page, thrown } = await open();
  await title(page);
  // Another tab of the page takes the scores' lock and never lets it go.
  const other = await context.newPage();
  await other.goto(server.url);
  await other.evaluate(() => { navigator.locks.request('snarlwyrm-scores', () => new Promise(() => {})); });
  const started = Date.now();
  const table = await aNameEntered(page);
  const waited = Date.now() - started;
  assert.match(table, /The table could not be saved\./, table);
  assert.ok(waited < 30000, `the save gave up after ${waited} ms`);
  assert.deepEqual(thrown, []);
  await context.close();
});

test('outside play the keyboard reaches every control of the panel with Tab, each with a ring that shows it', async () => {
  const { context, page, thrown } = await open();
  await title(page);
  const wanted = await page.evaluate(() => [...document.querySelectorAll('#panel button, #panel input, #panel select, #panel a[href], #panel summary')]
    .filter((e) => e.getClientRects().length > 0 && e.type !== 'file').map((e) => e.id || e.tagName));
  const reached = new Set();
  for (let i = 0; i < 40 && reached.size < wanted.length; ++i) {
    await page.keyboard.press('Tab');
    const at = await page.evaluate(() => {
      const e = document.activeElement;
      if (!e || !e.closest('#panel')) return null;
      const style = getComputedStyle(e);
      return { name: e.id || e.tagName, ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
    });
    if (!at) continue;
    assert.ok(at.ring, `${at.name} has the focus with no ring to show it`);
    reached.add(at.name);
  }
  assert.deepEqual([...reached].sort(), [...wanted].sort(), 'Tab reaches every control of the panel');
  assert.equal((await stats(page)).ended, false, 'the keys moved the focus, not the game');
  assert.deepEqual(thrown, []);
  await context.close();
});
