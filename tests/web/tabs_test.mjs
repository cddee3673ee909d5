// Two tabs of the page, one store: each plays a game to an entry in the high-score table
// after both have read the table at their start. Each save puts its entry into the table
// as the store has it then (under the browser's lock on the scores), so both entries are
// in the table after a reload; a tab that simply wrote its own table would lose the
// other's.
//
// usage: node --test tests/web/tabs_test.mjs, with SNARLWYRM_WEB_DIR (the page:
// build-web) set (scripts/test.sh sets it).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { clickAt, differing, frame, gameTime, HANG_MS, launch, pagePoint, screenText, serve, sleep, stats, waitFor } from './harness.mjs';

const webDir = process.env.SNARLWYRM_WEB_DIR;
let server, browser, context;

before(async () => {
  assert.ok(webDir && fs.existsSync(webDir), 'SNARLWYRM_WEB_DIR must name the page\'s folder');
  server = await serve(webDir);
  browser = await launch();
  context = await browser.newContext({ viewport: { width: 640, height: 480 } });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function atTitle(page) {
  await waitFor('the title', async () => {
    const s = await stats(page);
    return s.ready && (await frame(page)).width === 320 && !s.captured;
  }, HANG_MS);
  await sleep(500);
}

// PLAY, fire while sweeping the field until the score changes, Esc, a key: the table asks
// for a name, which is typed with Enter twice.
async function playAndEnter(page, name) {
  await page.bringToFront();
  await clickAt(page, 120, 188);
  await waitFor('a game with the pointer locked', async () => (await stats(page)).captured, 5000);
  let [mx, my] = await pagePoint(page, 120, 188);
  // The status line as the life has drawn it, before a shot.
  await sleep(1000);
  const start = await frame(page);
  await page.mouse.down();
  let scored = false, dx = 24, travelled = 0;
  const going = await gameTime(page, 15000);
  while (!scored && (await going())) {
    await sleep(200);
    scored = differing(start, await frame(page), [0, 0, 80, 8]) > 0;
    mx += dx;
    travelled += dx;
    if (Math.abs(travelled) >= 240) dx = -dx;
    await page.mouse.move(mx, my);
  }
  await page.mouse.up();
  assert.ok(scored, `${name}: holding the button did not score`);
  await page.keyboard.press('Escape');
  await waitFor('the game ended', async () => !(await stats(page)).captured, 5000);
  // Ended: nothing moves any more, and the game waits for a key.
  let previous = await frame(page);
  await waitFor('the field standing still', async () => {
    await sleep(300);
    const f = await frame(page);
    const still = differing(previous, f) === 0;
    previous = f;
    return still;
  }, 5000);
  await sleep(700);
  await page.keyboard.press('Space');
  await waitFor('the name entry', async () => (await screenText(page)).includes('H I G H'), 5000,
    async () => JSON.stringify(await screenText(page)));
  assert.match((await screenText(page)).split('\n')[3], /^ 1\.      /, 'the name field is empty');
  await sleep(300);
  await page.keyboard.type(name, { delay: 60 });
  await page.keyboard.press('Enter');
  await sleep(100);
  await page.keyboard.press('Enter');
  await waitFor('the table saved', async () => (await screenText(page)).includes('Press [Esc] key to Exit.'), 5000);
  const shown = await screenText(page);
  await page.keyboard.press('Escape');
  await atTitle(page);
  return shown;
}

test('two tabs each enter a score; both entries are in the table after a reload', async () => {
  const first = await context.newPage();
  const second = await context.newPage();
  for (const page of [first, second]) {
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    await page.goto(server.url);
  }
  // Both have read the table (empty) before either saves.
  await atTitle(first);
  await atTitle(second);
  await playAndEnter(first, 'ONE');
  const shown = await playAndEnter(second, 'TWO');
  assert.match(shown, /ONE/, 'the table shown after the second entry is the merged one');

  await first.bringToFront();
  await first.reload();
  await atTitle(first);
  await clickAt(first, 200, 188); // SCORES
  const table = await waitFor('the table from SCORES', async () => {
    const t = await screenText(first);
    return t.includes('H I G H') ? t : null;
  }, 5000);
  const rows = table.split('\n').filter((l) => / (ONE|TWO) /.test(l));
  assert.equal(rows.length, 2, `both entries are kept:\n${table}`);
  const points = rows.map((l) => Number(l.slice(12, 22)));
  assert.ok(points[0] >= points[1], `in order of score:\n${rows.join('\n')}`);
});
