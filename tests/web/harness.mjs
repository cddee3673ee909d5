// What the browser test and the measurements share: the static server for the page
// (serve.mjs), Debian's chromium driven headless, and the page's hooks.
import { test } from 'node:test';
import { chromium } from 'playwright-core';

export { serve } from './serve.mjs';

// The machine has no network beyond its package registries: the browser is told not to
// look for one.
export function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: [
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-gpu',
      '--disable-quic',
    ],
  });
}

// Tests that run in order, each going on from where the ones before it left the page:
// run.step(name, body) is a test (with `options`) whose failure marks the run
// (run.failed), so that the run's scratch folder is kept to look at.
export function inOrder(options = {}) {
  const run = { failed: false };
  run.step = (name, body) => test(name, options, async () => {
    try {
      await body();
    } catch (error) {
      run.failed = true;
      throw error;
    }
  });
  return run;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long to wait for something that must come, where waiting longer only costs the
// time of a failing run: a bound against a hang, never one that decides a result (a
// loaded machine, two CPUs shared with a hog, took more than 10 s to start the module).
export const HANG_MS = 60000;

// Races `promise` against a bound against a hang (HANG_MS unless told), failing with `what`.
export async function bounded(what, promise, ms = HANG_MS) {
  let timer;
  const hang = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`nothing after ${ms} ms: ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, hang]);
  } finally {
    clearTimeout(timer);
  }
}

// Polls `probe` until it returns something truthy; fails with `what` (and the last value
// `describe` makes of the probe's answers) after `ms`, or HANG_MS where that is longer:
// what a test waits for comes however slow the machine is, or the test has found a fault,
// and `ms` only says how soon it comes on a machine of its own.
export async function waitFor(what, probe, ms = 10000, describe = null) {
  ms = Math.max(ms, HANG_MS);
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    last = await probe();
    if (last) return last;
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${ms} ms: ${what}${describe ? ` (${await describe()})` : ''}`);
    }
    await sleep(50);
  }
}

// The page's hint line says what `pattern` matches within `ms`.
export const hint = (page) => page.evaluate(() => document.getElementById('hint').textContent);
export async function hintSays(page, what, pattern, ms = 5000) {
  await waitFor(`the hint: ${what}`, async () => pattern.test(await hint(page)), ms, async () => `it says "${await hint(page)}"`);
}

// A finger on the screen through the DevTools protocol (`cdp`): touchStart lists every
// finger down (the new ones start), touchMove the fingers that move, touchEnd the fingers
// that come up (none: all of them). A tap holds the finger `held` ms, then waits `after`.
export async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map(([x, y, id]) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
export async function fingerTap(cdp, x, y, held = 100, after = 200) {
  await touch(cdp, 'touchStart', [[x, y, 1]]);
  await sleep(held);
  await touch(cdp, 'touchEnd', []);
  await sleep(after);
}

export const stats = (page) => page.evaluate(() => window.snarlwyrm.stats());

// `ms` of the game's own time from now, for a test that gives the game that long to do
// something: the function made is true until then (or, should the game stand still, until
// HANG_MS more of the clock's), so that a loaded machine gives the game the time an idle
// one does.
export async function gameTime(page, ms) {
  const start = (await stats(page)).machineMs, hang = Date.now() + ms + HANG_MS;
  return async () => (await stats(page)).machineMs - start < ms && Date.now() < hang;
}
export const screenText = (page) => page.evaluate(() => window.snarlwyrm.text());

// The frame the page shows now, at its own size (320 x 200, or 640 x 400 for the text
// screens), as RGBA bytes.
export async function frame(page) {
  const f = await page.evaluate(() => window.snarlwyrm.frameBase64());
  return { width: f.width, height: f.height, rgba: Buffer.from(f.rgba, 'base64') };
}

// The page position of the centre of screen pixel (x, y) of mode 0x13.
export async function pagePoint(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return [r.left + ((x + 0.5) * r.width) / 320, r.top + ((y + 0.5) * r.height) / 200];
}

export async function pointAt(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.mouse.move(px, py);
}

// A click as a hand makes it: down, a moment, up.
export async function clickAt(page, x, y) {
  await pointAt(page, x, y);
  await page.mouse.down();
  await sleep(120);
  await page.mouse.up();
}

// Pixels of region (x, y, w, h) that differ between two frames of the same size.
export function differing(a, b, region = null) {
  if (a.width !== b.width || a.height !== b.height) return a.width * a.height;
  const [x0, y0, w, h] = region || [0, 0, a.width, a.height];
  let n = 0;
  for (let y = y0; y < y0 + h; ++y) {
    for (let x = x0; x < x0 + w; ++x) {
      const i = 4 * (y * a.width + x);
      if (a.rgba[i] !== b.rgba[i] || a.rgba[i + 1] !== b.rgba[i + 1] || a.rgba[i + 2] !== b.rgba[i + 2]) ++n;
    }
  }
  return n;
}

export function colourAt(f, x, y) {
  const i = 4 * (y * f.width + x);
  return (f.rgba[i] << 16) | (f.rgba[i + 1] << 8) | f.rgba[i + 2];
}

// Holds the button from page position (x, y), the shooter swept along the field and back
// in case the columns above it are empty, until the score changes or `ms` of the game's
// time have passed.
// True when it scored.
export async function fireUntilScored(page, x, y, ms) {
  const before = await frame(page);
  await page.mouse.down();
  let dx = 24, travelled = 0, scored = false;
  const going = await gameTime(page, ms);
  while (!scored && (await going())) {
    await sleep(200);
    scored = differing(before, await frame(page), [0, 0, 80, 8]) > 0;
    x += dx;
    travelled += dx;
    if (Math.abs(travelled) >= 240) dx = -dx;
    await page.mouse.move(x, y);
  }
  await page.mouse.up();
  return scored;
}
