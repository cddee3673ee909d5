// The web build played in headless chromium as a player would, checked against what the
// headless runner shows for the same input at the same places: the title, a game started
// by a click on PLAY (the pointer locked, the shooter steered, a held button scoring), the
// pointer lock lost in play pausing the game until a click, a name typed into the
// table that is still there after a reload, the machine standing still while the page is
// away, a game ended with the Esc key, and QUIT leaving the closing notice on the canvas.
//
// usage: node --test tests/web/browser_test.mjs, with SNARLWYRM_WEB_DIR (the page:
// build-web), SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE set (scripts/test.sh sets them).
// The scratch directory, with the frames of a failed check, is kept when a test fails.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  bounded, clickAt, colourAt, differing, fireUntilScored, frame, HANG_MS, hintSays as hintSaysIn, inOrder, launch, pagePoint,
  pointAt, screenText, serve, sleep, stats, waitFor,
} from './harness.mjs';
import { readPng, writePng } from './png.mjs';

const webDir = process.env.SNARLWYRM_WEB_DIR;
const headlessExe = process.env.SNARLWYRM_HEADLESS_EXE;
const pictureFile = process.env.SNARLWYRM_PICTURE;
const playerName = 'BOT';

let work, server, browser, context, page, cdp;
const issues = [];
const reference = {};
const run = inOrder();

// Keeps a frame beside the references, for a failed check to show.
function keep(name, f) {
  fs.writeFileSync(path.join(work, `${name}.png`), writePng(f));
}

async function pageFrame(name) {
  const f = await frame(page);
  keep(name, f);
  return f;
}

// What the headless runner shows for the same session: the title with the pointer in
// the sky, a game started from PLAY, a few seconds of fire, Esc, a key, a name, the table
// read back from SCORES, and QUIT.
function headlessReference() {
  const dir = path.join(work, 'headless');
  fs.mkdirSync(dir);
  fs.copyFileSync(pictureFile, path.join(dir, 'SNARL14.PIC'));
  fs.writeFileSync(path.join(dir, 'session.txt'), `@500 move 160 100
+10 shot title.png
+10 move 120 188
+10 press left
+120 release left
+500 shot game.png
+10 press left
+3000 release left
+10 key esc
+300 key space
+500 text names.txt
+10 type ${playerName}
+10 key enter
+10 key enter
+300 text saved.txt
+10 key esc
+500 move 200 188
+10 press left
+120 release left
+500 text scores.txt
+10 key esc
+500 move 280 188
+10 press left
+120 release left
+500 shot closing.png
+10 text closing.txt
`);
  execFileSync(headlessExe, ['--script', 'session.txt', '--max-seconds', '60'], { cwd: dir, stdio: 'pipe' });
  for (const name of ['title', 'game', 'closing']) {
    reference[name] = readPng(fs.readFileSync(path.join(dir, `${name}.png`)));
  }
  for (const name of ['names', 'saved', 'scores', 'closing']) {
    reference[`${name}Text`] = fs.readFileSync(path.join(dir, `${name}.txt`), 'utf8').split('\n');
  }
}

// The table's lines as the runner shows them, but for the new entry's row (the first):
// its score and date are the web game's own.
function tableLike(lines, expected) {
  return lines.length === expected.length && lines.every((l, i) => i === 3 || l === expected[i]);
}

async function titleShown() {
  // Before the module is up there is no frame to read (its functions are not there yet).
  if (!(await page.evaluate(() => window.snarlwyrm && window.snarlwyrm.ready))) return false;
  await pointAt(page, 160, 100);
  return differing(await frame(page), reference.title) === 0;
}

// The title comes once the module is up, however long a loaded machine takes to start it.
async function waitForTitle(what) {
  await waitFor(what, titleShown, HANG_MS, async () => {
    if (!(await page.evaluate(() => window.snarlwyrm && window.snarlwyrm.ready))) return 'the game\'s module is not up';
    const f = await pageFrame('title-web');
    return `${differing(f, reference.title)} pixels differ from the runner's title; frames in ${work}`;
  });
}

const hintSays = (what, pattern) => hintSaysIn(page, what, pattern);

// The game has stopped when nothing moves on the screen any more.
async function waitForStill(what) {
  let previous = await frame(page);
  await waitFor(what, async () => {
    await sleep(300);
    const f = await frame(page);
    const still = f.width === 320 && differing(previous, f) === 0;
    previous = f;
    return still;
  }, 5000);
  return previous;
}

before(async () => {
  for (const [name, value] of Object.entries({ SNARLWYRM_WEB_DIR: webDir, SNARLWYRM_HEADLESS_EXE: headlessExe, SNARLWYRM_PICTURE: pictureFile })) {
    assert.ok(value && fs.existsSync(value), `${name} must name an existing file or folder`);
  }
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'snarlwyrm-web-'));
  headlessReference();
  server = await serve(webDir);
  browser = await launch();
  context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  cdp = await context.newCDPSession(page);
  // What the browser says of the page's use of its interfaces: deprecations among them.
  cdp.on('Audits.issueAdded', ({ issue }) => issues.push(`${issue.code}: ${JSON.stringify(issue.details).slice(0, 300)}`));
  cdp.on('Log.entryAdded', ({ entry }) => {
    if (entry.source === 'deprecation' || entry.source === 'intervention' || /deprecat/i.test(entry.text)) issues.push(`${entry.source}: ${entry.text}`);
  });
  page.on('console', (m) => {
    if (/deprecat/i.test(m.text())) issues.push(`console: ${m.text()}`);
  });
  await cdp.send('Audits.enable');
  await cdp.send('Log.enable');
  // The page keeps the screen's hash at every retrace, for the replay of its recording.
  await page.goto(`${server.url}?frame-hashes`);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (work && !run.failed) fs.rmSync(work, { recursive: true, force: true });
  else if (work) console.log(`browser test: frames and references kept in ${work}`);
});

// Every test depends on the ones before it: the first failure marks the run.
const { step } = run;

step('the title is the headless runner\'s title, pixel for pixel, on the canvas too', async () => {
  await waitForTitle('the title as the headless runner shows it');
  // The picture takes the largest 4:3 box beside the panel (here a bar above it); the
  // canvas has as many pixels as the box has device pixels (the browser shows it
  // unscaled), and has at the centre of every screen pixel that pixel's colour: the sharp
  // scaling blends only at the pixel edges.
  // The module has made the title; the page shows it at the next animation frame, when
  // it gives the canvas the box's pixels too (on a loaded machine that frame comes late:
  // the canvas was still the 320 x 200 of the page's markup).
  const geometry = await waitFor('a canvas of the box\'s pixels', () => page.evaluate(() => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    const p = document.getElementById('panel').getBoundingClientRect();
    const sized = c.width === Math.round(r.width) && c.height === Math.round(r.height);
    return sized && { left: r.left, top: r.top, width: r.width, height: r.height, panelBottom: p.bottom, layout: document.body.dataset.layout };
  }), HANG_MS, () => page.evaluate(() => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    return `the canvas is ${c.width} x ${c.height}, its box ${r.width} x ${r.height}`;
  }));
  assert.equal(geometry.layout, 'compact', 'a 4:3 page has no room beside the picture');
  assert.ok(geometry.top >= geometry.panelBottom, 'the bar is above the picture, not over it');
  assert.ok(Math.abs(geometry.width * 3 - geometry.height * 4) <= 4, `the box is 4:3 (${geometry.width} x ${geometry.height})`);
  assert.ok(geometry.width === 960 || geometry.height === 720 - geometry.panelBottom, 'the box is the largest 4:3 box below the bar');
  // What the canvas shows, sampled at the centre of every screen pixel.
  const sampledCanvas = async () => {
    const shot = readPng(await page.screenshot({ clip: { x: geometry.left, y: geometry.top, width: geometry.width, height: geometry.height } }));
    const out = Buffer.alloc(320 * 200 * 4);
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const sx = Math.floor(((x + 0.5) * shot.width) / 320), sy = Math.floor(((y + 0.5) * shot.height) / 200);
        shot.rgba.copy(out, 4 * (y * 320 + x), 4 * (sy * shot.width + sx), 4 * (sy * shot.width + sx) + 4);
      }
    }
    return { width: 320, height: 200, rgba: out };
  };
  // The title drawn at the canvas's new size may come a frame after the resize.
  await waitFor('the scaled canvas to show the title at its pixels\' centres', async () =>
    differing(await sampledCanvas(), reference.title) === 0, HANG_MS, async () => {
    const canvasFrame = await sampledCanvas();
    keep('title-canvas', canvasFrame);
    return `${differing(canvasFrame, reference.title)} pixels of the scaled canvas differ from the title at their centres`;
  });
  const s = await stats(page);
  assert.ok(s.firstPictureMs > 0, 'the first title frame was noted');
});

// Whether the page is fullscreen after `act`, as its fullscreenchange says (a change
// refused fails at its fullscreenerror), however long the browser takes to change.
async function fullscreenAfter(what, act) {
  await page.evaluate(() => {
    window.fullscreenChanged = new Promise((resolve, reject) => {
      const changed = () => { done(); resolve(document.fullscreenElement !== null); };
      const refused = () => { done(); reject(new Error('the browser refused the change')); };
      const done = () => {
        document.removeEventListener('fullscreenchange', changed);
        document.removeEventListener('fullscreenerror', refused);
      };
      document.addEventListener('fullscreenchange', changed);
      document.addEventListener('fullscreenerror', refused);
    });
  });
  await act();
  return bounded(what, page.evaluate(() => window.fullscreenChanged));
}

step('Alt+Enter and the small button toggle fullscreen', async () => {
  assert.equal(await fullscreenAfter('Alt+Enter', () => page.keyboard.press('Alt+Enter')), true, 'Alt+Enter goes fullscreen');
  assert.equal(await fullscreenAfter('Alt+Enter again', () => page.keyboard.press('Alt+Enter')), false, 'Alt+Enter again leaves it');
  assert.equal(await fullscreenAfter('the button', () => page.click('#fullscreen')), true, 'the button goes fullscreen');
  assert.equal(await fullscreenAfter('the button again', () => page.click('#fullscreen')), false, 'the button again leaves it');
  await waitForTitle('the title, untouched by the button\'s clicks');
});

step('a click on PLAY starts a game with the pointer locked, as the runner\'s game begins', async () => {
  await clickAt(page, 120, 188);
  // The status line at a life's start is the same whatever the field; the shooter's
  // zone is dark brown under scattered mushrooms.
  const game = reference.game;
  const brown = (() => {
    const counts = new Map();
    for (let y = 152; y < 200; ++y) for (let x = 0; x < 320; ++x) {
      const c = colourAt(game, x, y);
      counts.set(c, (counts.get(c) || 0) + 1);
    }
    return [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0];
  })();
  const bandIsBrown = (f) => {
    let n = 0;
    for (let y = 152; y < 200; ++y) for (let x = 0; x < 320; ++x) if (colourAt(f, x, y) === brown) ++n;
    return n >= (320 * 48 * 6) / 10;
  };
  await waitFor('a game after a click on PLAY', async () => {
    const f = await frame(page);
    return f.width === 320 && differing(f, game, [0, 0, 320, 8]) === 0 && bandIsBrown(f);
  }, 5000, async () => {
    const f = await pageFrame('game-web');
    return `status line differs in ${differing(f, game, [0, 0, 320, 8])} pixels`;
  });
  const s = await waitFor('the pointer locked in play', async () => {
    const st = await stats(page);
    return st.captured && st.locked ? st : null;
  }, 3000, async () => JSON.stringify(await stats(page)));
  assert.ok(s.lockRequests >= 1, 'Pointer Lock was requested');
  // The click started the sound.
  await waitFor('the sound playing', async () => {
    const st = await stats(page);
    return st.audioState === 'running' && st.audioCallbacks > 10;
  }, 3000, async () => JSON.stringify(await stats(page)));
});

// The shooter's leftmost column in the player zone, -1 when not found: its body's widest
// row is a run of one colour (that of the reserve men on the status line).
function shooterX(f, body) {
  for (let x = 0; x + 2 < 320; ++x) {
    for (let y = 144; y < 200; ++y) {
      if (colourAt(f, x, y) === body && colourAt(f, x + 1, y) === body && colourAt(f, x + 2, y) === body) return x;
    }
  }
  return -1;
}

step('the shooter follows the mouse\'s relative motion and a held button scores', async () => {
  const body = colourAt(reference.game, 88, 5);
  // The mouse is where the click on PLAY left it; from there on only its motion counts.
  let [mx, my] = await pagePoint(page, 120, 188);
  const shooter = async () => shooterX(await frame(page), body);
  // Where the shooter comes to rest (it moves a few pixels a frame toward the pointer).
  const settled = async (what) => {
    let last = -2;
    return await waitFor(what, async () => {
      await sleep(150);
      const x = await shooter();
      const still = x >= 0 && x === last;
      last = x;
      return still ? x + 1 : 0;
    }, 3000) - 1;
  };
  // Mushrooms in the player's zone stop the shooter, and a death puts it back at its
  // start place: a few tries, each from another row.
  let moved = false;
  for (let attempt = 0; attempt < 4 && !moved; ++attempt) {
    const start = await settled('the shooter at rest in its zone');
    mx -= 90;
    await page.mouse.move(mx, my, { steps: 3 });
    try {
      const left = await waitFor('the shooter moving left', async () => {
        const x = await shooter();
        return x >= 0 && x <= start - 8 ? x + 1 : 0;
      }, 2000) - 1;
      mx += 150;
      await page.mouse.move(mx, my, { steps: 3 });
      await waitFor('the shooter moving right', async () => (await shooter()) >= left + 8, 2000);
      moved = true;
    } catch {
      my -= 12;
      await page.mouse.move(mx, my);
    }
  }
  if (!moved) await pageFrame('steer-web');
  assert.ok(moved, `the shooter follows the relative motion of the locked pointer (${JSON.stringify(await stats(page))})`);

  // Along the field and back, in case the columns above the shooter are empty.
  const scored = await fireUntilScored(page, mx, my, 10000);
  if (!scored) await pageFrame('fire-web');
  assert.ok(scored, `holding the button for 10 s did not change the score (${JSON.stringify(await stats(page))})`);
});

step('the pointer lock lost in play pauses the game; a click plays on; Esc pressed then ends it, once', async () => {
  // The browser ends the lock itself on the player's Esc (or as another window comes to
  // the front) and need not pass the key on.
  const lose = async (what) => {
    await page.evaluate(() => document.exitPointerLock());
    await waitFor(what, async () => (await stats(page)).waitingForClick, 3000);
  };
  await lose('the machine standing still once the lock is lost');
  const s0 = await stats(page);
  assert.equal(s0.captured, false, 'the mouse is let go');
  assert.equal(s0.locksLost, 1);
  await hintSays('the pause of a lost lock', /Click to play on; Esc \(or the Esc button\) ends the game/);
  const f0 = await frame(page);
  await sleep(700);
  const s1 = await stats(page);
  assert.ok(s1.ticks - s0.ticks <= 1, `${s1.ticks - s0.ticks} ticks while the lock was gone`);
  assert.equal(differing(f0, await frame(page)), 0, 'the field stands still');
  assert.notEqual(s1.audioState, 'running', 'the sound stands still too');
  assert.equal(f0.width, 320, 'the game is not over');
  // A click takes the mouse back, and play goes on where it stopped.
  await clickAt(page, 160, 170);
  const s2 = await waitFor('play again after the click', async () => {
    const st = await stats(page);
    return st.captured && !st.waitingForClick ? st : null;
  }, 3000);
  await sleep(500);
  assert.ok((await stats(page)).ticks - s2.ticks >= 150, 'play goes on after the click');
  // Lost again: the Esc pressed now ends the game, and only once.
  await lose('a second pause');
  await sleep(400); // a press of its own, not the one the browser may pass on with the lock's end
  await page.keyboard.press('Escape');
  await waitForStill('the game ended by the Esc pressed while the lock was gone');
  await sleep(700);
  assert.equal((await frame(page)).width, 320, 'the ended game waits for a key: a second Esc would have been it');
});

step('a typed name goes into the table', async () => {
  await page.keyboard.press('Space');
  await waitFor('the name entry', async () => tableLike((await screenText(page)).split('\n'), reference.namesText), 5000,
    async () => `screen: ${JSON.stringify(await screenText(page))}`);
  await hintSays('the name field', /Type your initials, then Enter/);
  await page.keyboard.type(playerName, { delay: 60 });
  await page.keyboard.press('Enter');
  await hintSays('the date field after the name', /Enter keeps the date/);
  await page.keyboard.press('Enter');
  await waitFor('the typed name in the table', async () => {
    const lines = (await screenText(page)).split('\n');
    return tableLike(lines, reference.savedText) && lines[3].startsWith(` 1. ${playerName} `);
  }, 5000, async () => `screen: ${JSON.stringify(await screenText(page))}`);
  await hintSays('the table', /The best twenty\. Esc goes back/);
  await page.keyboard.press('Escape');
  await waitForTitle('the title after the table');
});

step('the table is still there after the page is reloaded', async () => {
  await page.reload();
  await waitForTitle('the title after a reload');
  await clickAt(page, 200, 188);
  const lines = await waitFor('the table from SCORES', async () => {
    const l = (await screenText(page)).split('\n');
    return tableLike(l, reference.scoresText) ? l : null;
  }, 5000, async () => `screen: ${JSON.stringify(await screenText(page))}`);
  assert.match(lines[3], new RegExp(`^ 1\\. ${playerName} +[1-9][0-9]* +1 `), 'the name and its score were kept');
  await page.keyboard.press('Escape');
  await waitForTitle('the title after the table');
});

step('the machine stands still while the page is away, and does not catch up after', async () => {
  // Another page in front takes the focus from this one.
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  const other = await context.newPage();
  await other.bringToFront();
  await waitFor('the page away', async () => (await stats(page)).here === false, 3000);
  const away0 = await stats(page);
  assert.notEqual(away0.audioState, 'running', 'the sound goes quiet while away');
  await sleep(1000);
  const away1 = await stats(page);
  assert.ok(away1.ticks - away0.ticks <= 1, `${away1.ticks - away0.ticks} ticks while away`);
  assert.ok(away1.retraces - away0.retraces <= 1, `${away1.retraces - away0.retraces} retraces while away`);
  await page.bringToFront();
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await other.close();
  await waitFor('the page back', async () => (await stats(page)).here === true, 3000);
  await waitFor('the sound back', async () => (await stats(page)).audioState === 'running', 3000);
  // On the title the page wakes only a few times a second, and the ticks it slept
  // through come at once: a span of some seconds shows their rate.
  const back0 = await stats(page);
  await sleep(3000);
  const back1 = await stats(page);
  const rate = ((back1.ticks - back0.ticks) * 1000) / (back1.realMs - back0.realMs);
  assert.ok(rate > 440 && rate < 560, `${rate.toFixed(1)} ticks a second after coming back`);
});

step('the Esc key ends a game as in the window; the game\'s keys are its own in play', async () => {
  await clickAt(page, 120, 188);
  await waitFor('a game after a click on PLAY', async () => (await stats(page)).captured, 5000);
  await sleep(500);
  // Listening after the page: whether it kept the browser from acting on a key.
  await page.evaluate(() => {
    window.keysPrevented = [];
    window.addEventListener('keydown', (e) => window.keysPrevented.push([e.key, e.ctrlKey, e.defaultPrevented]));
  });
  for (const key of ['s', 's', 'Space', 'Tab', 'ArrowLeft', 'Control+a', 'F1']) await page.keyboard.press(key);
  assert.deepEqual(await page.evaluate(() => window.keysPrevented), [
    ['s', false, true], ['s', false, true], [' ', false, true], ['Tab', false, true],
    ['ArrowLeft', false, true], ['Control', true, false], ['a', true, false], ['F1', false, false],
  ]);
  await page.keyboard.press('Escape');
  await waitForStill('the game ended by Esc');
  await sleep(700);
  assert.equal((await frame(page)).width, 320, 'one Esc was taken for two');
  await page.keyboard.press('Space'); // the key the game waits for
  // Space fires in play: where its shot hit something, the score enters the table, and
  // the entry is left as it is.
  await sleep(700);
  if ((await frame(page)).width !== 320) {
    for (const key of ['Enter', 'Enter', 'Escape']) {
      await page.keyboard.press(key);
      await sleep(300);
    }
  }
  await waitForTitle('the title after the game');
  assert.ok(await page.isVisible('#recording'), 'after a game the page offers its recording');
  const s = await stats(page);
  assert.ok(!s.locked && !s.captured, 'at the title the pointer is the player\'s again');
});

step('QUIT leaves the closing notice on the canvas as the text screen and offers to start again', async () => {
  // A quick click, down and up at once: the game still sees the button held.
  await pointAt(page, 280, 188);
  await page.mouse.down();
  await page.mouse.up();
  const s = await waitFor('the end of the program', async () => {
    const st = await stats(page);
    return st.ended ? st : null;
  }, 5000);
  assert.equal(s.exitStatus, 0);
  assert.deepEqual((await screenText(page)).split('\n'), reference.closingText);
  // The text screen as the runner draws it; the cursor's row blinks.
  const f = await pageFrame('closing-web');
  assert.equal(f.width, 640);
  assert.equal(differing(f, reference.closing, [0, 0, 640, 176]), 0, 'the notice differs from the runner\'s');
  assert.equal(differing(f, reference.closing, [0, 192, 640, 208]), 0, 'the screen below differs from the runner\'s');
  assert.ok(await page.isVisible('#again'), 'the page offers to start again');

  // The session's recording, downloaded as a player would, replays exactly in the
  // headless runner: the same exit status, snarl.dat and screen at every retrace.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#recording')]);
  const name = download.suggestedFilename();
  assert.match(name, /^snarlwyrm-\d{4}-\d{2}-\d{2}-\d{5}\.rec$/);
  const dir = path.join(work, 'replay');
  fs.mkdirSync(dir);
  await download.saveAs(path.join(dir, name));
  const table = Buffer.from(await page.evaluate(() => window.snarlwyrm.gameFile('snarl.dat')), 'base64');
  fs.writeFileSync(path.join(dir, 'page-hashes.txt'), await page.evaluate(() => window.snarlwyrm.frameHashes()));
  try {
    execFileSync(headlessExe, ['--replay', name, '--frame-hashes', 'hashes.txt', '--summary', 'summary.json'],
      { cwd: dir, stdio: 'pipe' });
  } catch (error) {
    assert.fail(`the replay of ${name} ended with status ${error.status}: ${error.stderr}`);
  }
  assert.ok(table.equals(fs.readFileSync(path.join(dir, 'snarl.dat'))), 'the replay left another snarl.dat');
  // The name carries the best score the session entered (0 for none), as the runner's
  // summary finds it.
  const summary = JSON.parse(fs.readFileSync(path.join(dir, 'summary.json'), 'utf8'));
  assert.equal(summary.ended, 'as recorded');
  const best = Math.max(0, ...summary.entries.map((e) => e.score));
  assert.equal(Number(name.slice(-9, -4)), best, `${name} and ${JSON.stringify(summary)}`);
  assert.ok(fs.readFileSync(path.join(dir, 'hashes.txt')).equals(fs.readFileSync(path.join(dir, 'page-hashes.txt'))),
    `the replay's screens part from the page's (${dir})`);
  const kept = await page.$$eval('#recordings li a', (links) => links.map((a) => a.download));
  assert.equal(kept[0], name, 'the session is first in the list of recordings kept');
  assert.ok(kept.length >= 2, 'the session before the reload is kept too');
  await page.click('#again');
  await waitForTitle('the title after starting again');
});

step('no deprecation warning from the browser all the while (sound, pointer lock, fullscreen, storage)', async () => {
  await sleep(200);
  assert.deepEqual(issues.filter((i) => /deprecat/i.test(i)), []);
});
