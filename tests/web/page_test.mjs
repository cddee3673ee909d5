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
import {
  clickAt, differing, fireUntilScored, frame, launch, pagePoint, pointAt, screenText, serve, sleep, stats, waitFor,
} from './harness.mjs';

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

const hint = (page) => page.evaluate(() => document.getElementById('hint').textContent);
async function hintSays(page, what, pattern) {
  await waitFor(`the hint: ${what}`, async () => pattern.test(await hint(page)), 5000, async () => `it says "${await hint(page)}"`);
}

async function title(page) {
  await waitFor('the title', async () => {
    const s = await stats(page);
    return s.firstPictureMs > 0 && s.ready && (await page.evaluate(() => window.snarlwyrm.frameWidth)) === 320;
  }, 15000, async () => `hint "${await hint(page)}", screen ${JSON.stringify((await screenText(page)).split('\n').filter((l) => l.trim()).slice(0, 4))}`);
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
  await hintSays(page, 'the key awaited after a game', /press a key/);
  await page.keyboard.press('Space');
  // A shot fired by the right button may have scored: then the table comes first.
  await waitFor('the title or the name field', async () => /Click PLAY to start|Type your name/.test(await hint(page)), 5000);
  if (/Type your name/.test(await hint(page))) {
    await page.keyboard.type('AB', { delay: 60 });
    await page.keyboard.press('Enter');
    await hintSays(page, 'the date field', /Now the date/);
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
  await hintSays(page, 'the mouse to be taken back', /click the picture \(or press a key\) to take the mouse/);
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

// A game that scores, then "XY" typed into the name field.
async function typingAName(page) {
  await title(page);
  await startGame(page);
  await sleep(500);
  await score(page);
  await page.keyboard.press('Escape');
  await hintSays(page, 'the key awaited after a game', /press a key/);
  await page.keyboard.press('Space');
  await hintSays(page, 'the name field', /Type your name/);
  await page.keyboard.type('XY', { delay: 60 });
  await sleep(200);
  await hintSays(page, 'still the name field', /Type your name/);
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
