// The page played with the hands of today, in headless chromium: a whole session with a
// gamepad alone (the Gamepad API fed from the test), and another with a finger alone on a
// phone-sized touch screen (touches sent through the DevTools protocol, no mouse): the
// title, steering, scoring, the pause, the end, a name, the table, and the scores and the
// settings kept after a reload. Screenshots of the phone in both orientations in play are
// kept in the scratch directory (SNARLWYRM_SHOTS names another place for them).
//
// Each session's recording, as the page keeps it, replays in the headless runner to the
// same snarl.dat and the same screen at every retrace.
//
// usage: node --test tests/web/controls_test.mjs, with SNARLWYRM_WEB_DIR (the page:
// build-web) and SNARLWYRM_HEADLESS_EXE set (scripts/test.sh sets them).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  colourAt, differing, fingerTap, fireUntilScored, frame, gameTime, HANG_MS, inOrder, launch, pagePoint, screenText, serve, sleep,
  stats, touch, waitFor,
} from './harness.mjs';
import { writePng } from './png.mjs';

const webDir = process.env.SNARLWYRM_WEB_DIR;
const headlessExe = process.env.SNARLWYRM_HEADLESS_EXE;
let work, server, browser;
const run = inOrder();

// The screen the game shows, by the module's name for it (Names.Screen).
const screenOf = (page) => page.evaluate(() => {
  if (!window.snarlwyrm || !window.snarlwyrm.ready) return 'loading';
  return Names.nameOf(Names.Screen, Module._snarl_screen());
});
async function waitForScreen(page, screen, what, ms = HANG_MS) {
  await waitFor(what, async () => (await screenOf(page)) === screen, ms,
    async () => `screen ${await screenOf(page)}, ${JSON.stringify(await stats(page))}`);
}

// The page's recording so far, and the keys it gave the game.
const recording = (page) => page.evaluate(() => window.snarlwyrm.recordingText());
const keysIn = (text) => text.split('\n').map((line) => (line.match(/(?:^|[ :])(key [^ ]+)$/) || [])[1]).filter(Boolean);

function keep(name, f) {
  fs.writeFileSync(path.join(work, `${name}.png`), writePng(f));
}

// The shooter's leftmost column in the player zone (-1 when not found), by the colour of
// the reserve men on the status line.
function shooterX(f) {
  const body = colourAt(f, 88, 5);
  for (let x = 0; x + 2 < 320; ++x) {
    for (let y = 144; y < 200; ++y) {
      if (colourAt(f, x, y) === body && colourAt(f, x + 1, y) === body && colourAt(f, x + 2, y) === body) return x;
    }
  }
  return -1;
}

// The session that has just ended, from the page's own recording, played again headless:
// the same snarl.dat and the same screen at every retrace as in the page.
async function replayedExactly(page, label) {
  const dir = path.join(work, `replay-${label}`);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'session.rec'), await page.evaluate(() => window.snarlwyrm.recordingText()));
  const table = Buffer.from(await page.evaluate(() => window.snarlwyrm.gameFile('snarl.dat')), 'base64');
  fs.writeFileSync(path.join(dir, 'page-hashes.txt'), await page.evaluate(() => window.snarlwyrm.frameHashes()));
  try {
    execFileSync(headlessExe, ['--replay', 'session.rec', '--frame-hashes', 'hashes.txt'], { cwd: dir, stdio: 'pipe' });
  } catch (error) {
    assert.fail(`the replay of the ${label} session ended with status ${error.status}: ${error.stderr}`);
  }
  assert.ok(table.equals(fs.readFileSync(path.join(dir, 'snarl.dat'))), `the ${label} replay left another snarl.dat`);
  const hashes = fs.readFileSync(path.join(dir, 'hashes.txt'));
  assert.ok(hashes.equals(fs.readFileSync(path.join(dir, 'page-hashes.txt'))),
    `the ${label} replay's screens part from the page's (${dir})`);
  return hashes.toString().split('\n').length;
}

before(async () => {
  assert.ok(webDir && fs.existsSync(webDir), 'SNARLWYRM_WEB_DIR must name the page\'s folder');
  assert.ok(headlessExe && fs.existsSync(headlessExe), 'SNARLWYRM_HEADLESS_EXE must name the headless runner');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'snarlwyrm-controls-'));
  server = await serve(webDir);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (work && !run.failed && !process.env.SNARLWYRM_SHOTS) fs.rmSync(work, { recursive: true, force: true });
  else if (work) console.log(`controls test: frames and screenshots kept in ${work}`);
});

const { step } = run;

// ---- a gamepad alone ------------------------------------------------------------------
// The page's navigator.getGamepads() gives one standard pad whose buttons and axes the
// test sets.
const fakePad = () => {
  const pad = {
    id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    axes: [0, 0, 0, 0],
  };
  window.testPad = pad;
  navigator.getGamepads = () => [pad];
};
const STANDARD = { a: 0, b: 1, x: 2, back: 8, start: 9, up: 12, down: 13, left: 14, right: 15, trigger: 7 };

async function padButton(page, name, down) {
  await page.evaluate(([i, d]) => {
    window.testPad.buttons[i] = { pressed: d, touched: d, value: d ? 1 : 0 };
  }, [STANDARD[name], down]);
  await sleep(60);
}
async function tap(page, name, hold = 100) {
  await padButton(page, name, true);
  await sleep(hold);
  await padButton(page, name, false);
  await sleep(150);
}
async function stick(page, x, y) {
  await page.evaluate(([ax, ay]) => { window.testPad.axes[0] = ax; window.testPad.axes[1] = ay; }, [x, y]);
}

step('a whole session with a gamepad alone, the scores kept after a reload', async () => {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  await context.addInitScript(fakePad);
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.goto(`${server.url}?frame-hashes`);
  await waitForScreen(page, 'title', 'the title');
  await sleep(300);
  await tap(page, 'right'); // from the middle of the sky to the button below: SCORES
  await tap(page, 'left'); // PLAY
  await tap(page, 'a');
  await waitForScreen(page, 'play', 'a game started by the pad');
  await sleep(800);

  let f = await frame(page);
  const start = shooterX(f);
  await stick(page, 1, 0);
  await sleep(400);
  await stick(page, 0, 0);
  await sleep(300);
  f = await frame(page);
  keep('pad-steered', f);
  const moved = shooterX(f) - start;
  assert.ok(moved >= 40, `the stick pushed right for 0.4 s moved the shooter ${moved} pixels from ${start}`);

  // Fire held scores: the stick sweeps the shooter along the field meanwhile, in case
  // the columns above it are empty.
  const scoresWhileHeld = async (what) => {
    const before = await frame(page);
    let x = 0.6, scored = false;
    const going = await gameTime(page, 10000);
    for (let i = 0; !scored && (await going()); ++i) {
      await stick(page, i % 8 < 4 ? x : -x, 0);
      await sleep(250);
      scored = differing(before, await frame(page), [0, 0, 80, 8]) > 0;
    }
    await stick(page, 0, 0);
    assert.ok(scored, `${what} held did not score`);
  };
  await padButton(page, 'a', true);
  await scoresWhileHeld('A');
  await padButton(page, 'a', false);
  await page.evaluate(() => { window.testPad.buttons[7] = { pressed: true, touched: true, value: 0.9 }; });
  await scoresWhileHeld('the right trigger');
  await page.evaluate(() => { window.testPad.buttons[7] = { pressed: false, touched: false, value: 0 }; });
  await sleep(200);

  await tap(page, 'start');
  await waitForScreen(page, 'pause', 'a pause from Start');
  const paused = await frame(page);
  await sleep(500);
  assert.equal(differing(paused, await frame(page)), 0, 'the paused game stands still');
  // The stick pushed while paused does nothing once play goes on until it has been back
  // in its middle; pushed again, it steers.
  const beforeResume = shooterX(paused);
  await stick(page, -1, 0);
  await sleep(300);
  await tap(page, 'start');
  await waitForScreen(page, 'play', 'play again after Start');
  await sleep(600);
  const held = shooterX(await frame(page));
  assert.equal(held, beforeResume, `the stick held through the pause moved the shooter from ${beforeResume} to ${held}`);
  await stick(page, 0, 0);
  await sleep(100);
  await stick(page, -1, 0);
  await sleep(600);
  const resumed = shooterX(await frame(page));
  await stick(page, 0, 0);
  assert.ok(resumed >= 0 && resumed <= beforeResume - 20,
    `the stick pushed again after the pause moved the shooter from ${beforeResume} to ${resumed}`);
  // Start paused and went on as the right button does, with no key.
  assert.equal(keysIn(await recording(page)).length, 0, 'a key reached the game in play');

  await tap(page, 'back'); // Esc: the game ends
  await waitForScreen(page, 'key_wait', 'the wait for a key after Back');
  await tap(page, 'right'); // any button: the D-pad too
  await waitForScreen(page, 'field', 'the name entry');
  for (const b of ['up', 'up', 'up', 'right', 'up', 'right', 'down']) await tap(page, b); // C A Z
  await tap(page, 'a'); // the name
  await tap(page, 'a'); // the date as proposed
  await waitForScreen(page, 'text', 'the table after the entry');
  const table = await screenText(page);
  assert.match(table, /CAZ/, `the name spelt with the pad is in the table:\n${table}`);
  await tap(page, 'b'); // any button leaves it
  await waitForScreen(page, 'title', 'the title after the table');
  await tap(page, 'right'); // SCORES
  await tap(page, 'right'); // QUIT
  await tap(page, 'right'); // and no further
  await tap(page, 'a');
  await waitFor('the end after QUIT', async () => (await stats(page)).ended, 5000);
  assert.equal((await stats(page)).exitStatus, 0);
  const retraces = await replayedExactly(page, 'pad');
  console.log(`# the pad's session replayed exactly: ${retraces} lines of frame hashes`);

  // A pressed anew plays again, as "Play again" does.
  await Promise.all([page.waitForNavigation(), tap(page, 'a')]);
  await waitForScreen(page, 'title', 'the title after A played again');
  // At once: the page looks at a pad it has from before the game is ready.
  await tap(page, 'right'); // SCORES
  await tap(page, 'a');
  await waitForScreen(page, 'text', 'the table from SCORES');
  assert.match(await screenText(page), /CAZ/, 'the pad\'s name is kept after a reload');
  await tap(page, 'a'); // leaves the table as Esc does
  await waitForScreen(page, 'title', 'the title after the table from SCORES');
  await context.close();
});

// ---- a finger alone ---------------------------------------------------------------------
async function tapScreen(page, cdp, sx, sy) {
  const [x, y] = await pagePoint(page, sx, sy);
  await fingerTap(cdp, x, y);
}
async function tapButton(page, cdp, label) {
  const box = await page.evaluate((l) => {
    const b = [...document.querySelectorAll('#controls button')].find((e) => e.textContent === l);
    const r = b.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, label);
  await fingerTap(cdp, box[0], box[1]);
}

// Nothing scrolls, the picture is whole inside the page and clear of the buttons.
async function fitsTheScreen(page, name) {
  const g = await page.evaluate(() => {
    const c = document.getElementById('screen').getBoundingClientRect();
    const h = document.getElementById('controls').getBoundingClientRect();
    const s = document.scrollingElement;
    return {
      vw: innerWidth, vh: innerHeight, c: [c.left, c.top, c.right, c.bottom], h: [h.left, h.top, h.right, h.bottom],
      scroll: [s.scrollWidth, s.scrollHeight],
    };
  });
  const [l, t, r, b] = g.c;
  assert.ok(l >= 0 && t >= 0 && r <= g.vw + 0.5 && b <= g.vh + 0.5, `${name}: the picture ${g.c} lies inside ${g.vw}x${g.vh}`);
  assert.ok(g.scroll[0] <= g.vw && g.scroll[1] <= g.vh, `${name}: the page scrolls (${g.scroll})`);
  const overlap = !(g.h[0] >= r || g.h[2] <= l || g.h[1] >= b || g.h[3] <= t);
  assert.ok(!overlap, `${name}: the buttons ${g.h} lie on the picture ${g.c}`);
  const side = Math.max(r - l, b - t);
  assert.ok(side >= Math.min(g.vw, g.vh) * 0.95 || r - l >= (g.vw - 64) * 0.99 || b - t >= (g.vh - 64) * 0.99,
    `${name}: the picture ${r - l}x${b - t} is as large as fits`);
}

// ---- keys held from one screen into the next --------------------------------------------
// The keyboard's repeats of a key held (Playwright's down() of a key already down) are no
// new presses, and a key held when the screen changes does nothing there until pressed
// again: an arrow held through a pause fills no key buffer and the Esc just after going
// on ends the game; Space held through the end of a game leaves the wait for a key
// waiting.
step('keys held from one screen into the next do nothing there until pressed again', async () => {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.goto(server.url);
  await waitForScreen(page, 'title', 'the title');
  await sleep(300);
  const holdRepeating = async (key, ms) => {
    for (let t = 0; t < ms; t += 50) {
      await page.keyboard.down(key); // a repeat: the key is down already
      await sleep(50);
    }
  };
  const rightClick = async () => {
    const [px, py] = await pagePoint(page, 160, 100); // over the picture, not the panel
    await page.mouse.move(px, py);
    await page.mouse.down({ button: 'right' });
    await sleep(100);
    await page.mouse.up({ button: 'right' });
  };
  await page.keyboard.press('ArrowLeft'); // from the middle of the sky: PLAY
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'play', 'a game started by the keys');
  await sleep(500);
  await page.keyboard.down('ArrowRight');
  await sleep(300);
  await rightClick();
  await waitForScreen(page, 'pause', 'a pause from the right button');
  await holdRepeating('ArrowRight', 1500);
  await page.keyboard.up('ArrowRight');
  await rightClick();
  await sleep(100); // play goes on 0.3 s after the click: the Esc waits in the buffer
  await page.keyboard.press('Escape');
  await waitForScreen(page, 'key_wait', 'the end of the game after an Esc just after going on', 3000);
  assert.deepEqual(keysIn(await recording(page)), ['key esc'], 'Right held through the pause reached the key buffer');

  // Space held through the end of a game, and on: the game still waits for a key. (The
  // right button fires as it pauses: the first game may have scored, and asks a name.)
  await page.keyboard.press('x');
  await waitFor('the wait for a key over after x', async () => (await screenOf(page)) !== 'key_wait', 3000);
  if ((await screenOf(page)) === 'field') {
    for (const key of ['Enter', 'Enter', 'Escape']) {
      await page.keyboard.press(key);
      await sleep(300);
    }
  }
  await waitForScreen(page, 'title', 'the title after the first game');
  await page.keyboard.press('Enter'); // the pointer is on PLAY
  await waitForScreen(page, 'play', 'a second game');
  await sleep(500);
  await page.keyboard.down(' ');
  await sleep(300);
  await page.keyboard.press('Escape');
  await waitForScreen(page, 'key_wait', 'the end of the second game');
  await holdRepeating(' ', 1500);
  assert.equal(await screenOf(page), 'key_wait', 'Space held through the end of the game ended the wait for a key');
  await page.keyboard.up(' ');
  await page.keyboard.press('x');
  await waitFor('the wait for a key over after x', async () => (await screenOf(page)) !== 'key_wait', 3000);
  const keys = keysIn(await recording(page));
  assert.deepEqual(keys.slice(-2), ['key esc', 'key x'], `Space held reached the key buffer: ${keys.join(', ')}`);
  await context.close();
});

step('a whole session with a finger alone on a phone, either way up', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
  // The card of the gestures was seen on an earlier visit (page_test.mjs shows it).
  await context.addInitScript(() => localStorage.setItem('snarlwyrm-gestures-seen', '1'));
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  const cdp = await context.newCDPSession(page);
  await page.goto(`${server.url}?frame-hashes`);
  await waitForScreen(page, 'title', 'the title');
  await fitsTheScreen(page, 'portrait');

  // The settings panel, kept in the page's storage.
  await tapButton(page, cdp, 'Settings');
  assert.ok(await page.evaluate(() => !document.getElementById('settings-panel').hidden), 'the panel opens');
  await page.evaluate(() => {
    const input = document.querySelector('#settings-panel input[data-key=touchSpeed]');
    input.value = '0.5';
    input.dispatchEvent(new Event('input'));
  });
  await tapButton(page, cdp, 'Settings');

  await tapScreen(page, cdp, 120, 188); // PLAY
  await waitForScreen(page, 'play', 'a game started by a tap on PLAY');
  await sleep(800);
  let f = await frame(page);
  const start = shooterX(f);
  // A thumb's swipe: down, across a third of the picture, held there to fire.
  const [x0, y0] = await pagePoint(page, 100, 120);
  const width = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
  await touch(cdp, 'touchStart', [[x0, y0, 1]]);
  for (let i = 1; i <= 10; ++i) {
    await touch(cdp, 'touchMove', [[x0 + (i * width) / 30, y0, 1]]);
    await sleep(30);
  }
  await sleep(600);
  f = await frame(page);
  const moved = shooterX(f) - start;
  // A third of the picture's width, here a third of the screen's shorter side, at touch
  // speed 0.5: half the field's 320 pixels.
  assert.ok(moved >= 60, `a finger's swipe across a third of the picture moved the shooter ${moved} pixels`);
  // Fire while the finger stays down, moving it along the field and back in case the
  // columns above the shooter are empty.
  const firing = f;
  let fx = x0 + width / 3, step = width / 40, scored = false;
  const going = await gameTime(page, 10000);
  while (!scored && (await going())) {
    await sleep(200);
    scored = differing(firing, await frame(page), [0, 0, 80, 8]) > 0;
    if (fx + step > x0 + width / 3 || fx + step < x0 - width / 4) step = -step;
    fx += step;
    await touch(cdp, 'touchMove', [[fx, y0, 1]]);
  }
  assert.ok(scored, 'a finger held down fires and scores');
  keep('phone-portrait-play', await frame(page));
  fs.writeFileSync(path.join(work, 'phone-portrait.png'), await page.screenshot());

  // A second finger's tap pauses, and another goes on.
  const far = [fx, y0, 1];
  await touch(cdp, 'touchStart', [far, [x0, y0 + 40, 2]]);
  await sleep(100);
  await touch(cdp, 'touchEnd', [[x0, y0 + 40, 2]]);
  await waitForScreen(page, 'pause', 'a pause from a second finger');
  await touch(cdp, 'touchStart', [far, [x0, y0 + 40, 3]]);
  await sleep(100);
  await touch(cdp, 'touchEnd', [[x0, y0 + 40, 3]]);
  await waitForScreen(page, 'play', 'play again after a second finger\'s tap');
  await touch(cdp, 'touchEnd', []);

  await page.setViewportSize({ width: 844, height: 390 });
  await sleep(500);
  await fitsTheScreen(page, 'landscape');
  fs.writeFileSync(path.join(work, 'phone-landscape.png'), await page.screenshot());

  await tapButton(page, cdp, 'Esc');
  await waitForScreen(page, 'key_wait', 'the wait for a key after the Esc button');
  await tapScreen(page, cdp, 160, 100); // the key
  await waitForScreen(page, 'field', 'the name entry');
  await tapScreen(page, cdp, 160, 100); // the phone's keyboard comes up
  assert.ok(await page.evaluate(() => document.activeElement && document.activeElement.id === 'typing'),
    'the name field has the phone\'s keyboard');
  await cdp.send('Input.insertText', { text: 'TOU' });
  await sleep(200);
  await page.keyboard.press('Enter'); // the keyboard's own Enter
  await sleep(200);
  await page.keyboard.press('Enter'); // and the date
  await waitForScreen(page, 'text', 'the table after the entry');
  assert.match(await screenText(page), /TOU/, 'the name typed on the phone is in the table');
  await tapScreen(page, cdp, 160, 100); // a tap leaves it
  await waitForScreen(page, 'title', 'the title again');
  assert.ok(await page.evaluate(() => document.activeElement.id !== 'typing'), 'the keyboard went away');

  // The options: a swipe is an arrow, a tap Enter on Exit.
  await tapScreen(page, cdp, 40, 188);
  await waitForScreen(page, 'text', 'the options screen');
  await sleep(300);
  const options = await frame(page);
  const [cx, cy] = await pagePoint(page, 160, 100);
  for (let i = 0; i < 4; ++i) { // down to Exit
    await touch(cdp, 'touchStart', [[cx, cy, 1]]);
    await touch(cdp, 'touchMove', [[cx, cy + 60, 1]]);
    await touch(cdp, 'touchEnd', []);
    await sleep(150);
  }
  assert.ok(differing(options, await frame(page)) > 0, 'the swipes moved the selection');
  await fingerTap(cdp, cx, cy);
  await waitForScreen(page, 'title', 'the title after Exit');
  await tapScreen(page, cdp, 280, 188); // QUIT
  await waitFor('the end after QUIT', async () => (await stats(page)).ended, 5000);
  const retraces = await replayedExactly(page, 'touch');
  console.log(`# the finger's session replayed exactly: ${retraces} lines of frame hashes`);

  await page.reload();
  await waitForScreen(page, 'title', 'the title after a reload');
  const kept = await page.evaluate(() => window.snarlwyrmSettings.settings.touchSpeed);
  assert.equal(kept, 0.5, 'the settings are kept in the page\'s storage');
  await context.close();
});

// ---- the recording offered after a name entry, and the one kept when the tab closes -------

// The replay of a recording in a folder of its own: its status, what it said, and the
// snarl.dat it left.
function replayed(label, text) {
  const dir = path.join(work, `replay-${label}`);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'session.rec'), text);
  let status = 0, said = '';
  try {
    execFileSync(headlessExe, ['--replay', 'session.rec'], { cwd: dir, stdio: 'pipe' });
  } catch (error) {
    status = error.status;
    said = String(error.stderr);
  }
  return { status, said, table: fs.readFileSync(path.join(dir, 'snarl.dat')) };
}
// The table's entry for `name` (its three characters, a blank for each not typed) in
// snarl.dat's bytes: its score, or -1.
function entryScore(table, name) {
  for (let i = 0; i < 20; ++i) {
    if (table.subarray(4 * i, 4 * i + 3).toString('latin1') === name) return table.readUInt32LE(80 + 4 * i);
  }
  return -1;
}

async function aGameWithAName(page, name) {
  await waitForScreen(page, 'title', 'the title');
  const [px, py] = await pagePoint(page, 120, 188);
  await page.mouse.move(px, py);
  await page.mouse.down();
  await sleep(100);
  await page.mouse.up();
  await waitFor('a game', async () => (await stats(page)).captured, 5000);
  await sleep(500);
  assert.ok(await fireUntilScored(page, px, py, 15000), 'fire held for 15 s scored nothing');
  await page.keyboard.press('Escape');
  await waitForScreen(page, 'key_wait', 'the key after the game');
  await page.keyboard.press('Space');
  await waitForScreen(page, 'field', 'the name field');
  await page.keyboard.type(name, { delay: 60 });
  await sleep(200);
}

step('the recording offered after a name entry, and the one kept when the tab closes, replay with the entry', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  let page = await context.newPage();
  await page.goto(server.url);
  await aGameWithAName(page, 'XY');
  await page.keyboard.press('Enter');
  await sleep(200);
  await page.keyboard.press('Enter'); // the date as proposed: the table is saved
  await waitFor('the table saved', async () => /Press \[Esc\]/.test(await screenText(page)), 5000);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#recording')]);
  const saved = Buffer.from(await page.evaluate(() => window.snarlwyrm.gameFile('snarl.dat')), 'base64');
  const score = entryScore(saved, 'XY ');
  assert.ok(score > 0, 'the page\'s table has the entry');
  assert.match(download.suggestedFilename(), new RegExp(`-${String(score).padStart(5, '0')}\\.rec$`), 'named by the game\'s score');
  const offered = replayed('offered', fs.readFileSync(await download.path()));
  assert.match(offered.said, /cut short/, 'the session so far replays up to its last input');
  assert.equal(entryScore(offered.table, 'XY '), score, 'the replay of the recording offered entered the name');

  // A second game, its name half typed when the tab closes: the copy kept has the entry.
  await page.keyboard.press('Escape');
  await aGameWithAName(page, 'QZ');
  await page.close({ runBeforeUnload: true });
  page = await context.newPage();
  await page.goto(server.url);
  await waitForScreen(page, 'title', 'the title again');
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('snarlwyrm-recordings'))[0]);
  const closed = replayed('closed', kept.text);
  assert.equal(closed.status, 0, `the kept session replays to its end (${closed.said})`);
  const table = Buffer.from(await page.evaluate(() => window.snarlwyrm.gameFile('snarl.dat')), 'base64');
  assert.ok(entryScore(table, 'QZ ') > 0, 'the page kept the name typed when it closed');
  assert.equal(entryScore(closed.table, 'QZ '), entryScore(table, 'QZ '), 'the kept recording replays to the same entry');
  assert.match(kept.name, new RegExp(`-${String(Math.max(score, entryScore(table, 'QZ '))).padStart(5, '0')}\\.rec$`));
  await context.close();
});
