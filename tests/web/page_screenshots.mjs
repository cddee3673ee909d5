// The page's screenshots in docs/screenshots (page-*.png): the page at 1280 x 800 on the
// title and 2.5 s into a game, at 960 x 720, and on a phone (390 x 844 at 3x, touch) held
// both ways (a first visit: the card of the gestures over it), each in a fresh context with
// the pointer on the sky; and the phone both ways with the settings open. Not a test.
//
// usage: node page_screenshots.mjs WEB_DIR OUT_DIR
import { clickAt, launch, pointAt, serve, sleep, stats, waitFor } from './harness.mjs';
const [webDir, out] = process.argv.slice(2);
if (!webDir || !out) {
  console.error('usage: node page_screenshots.mjs WEB_DIR OUT_DIR');
  process.exit(2);
}
const s = await serve(webDir);
const b = await launch();
// The card of the gestures a finger's first visit brings put away by its button, the
// settings opened from theirs, and the panel scrolled to their end: the button and every
// setting in sight.
async function settingsOpen(p, name) {
  if (await p.$eval('#gestures', (e) => e.open)) await p.click('#gestures-close');
  await p.click('#settings');
  await waitFor('the settings open', async () =>
    p.$eval('#settings-panel', (e) => !e.hidden && e.querySelectorAll('input, select').length > 0), 5000);
  await p.$eval('#settings-panel', (e) => e.scrollIntoView({ block: 'end' }));
  await sleep(300);
  await p.screenshot({ path: `${out}/${name}-settings.png`, scale: 'css' });
}
async function shot(name, options, play, settings) {
  const ctx = await b.newContext(options);
  const p = await ctx.newPage();
  await p.goto(s.url);
  await waitFor('title', async () => (await stats(p)).firstPictureMs > 0, 15000);
  await pointAt(p, 200, 120);
  await sleep(800);
  if (play) {
    await clickAt(p, 120, 188);
    await waitFor('play', async () => (await stats(p)).captured, 5000);
    await sleep(2500);
  }
  await p.screenshot({ path: `${out}/${name}.png`, scale: 'css' });
  if (settings) await settingsOpen(p, name);
  await ctx.close();
}
await shot('page-1280x800-title', { viewport: { width: 1280, height: 800 } });
await shot('page-1280x800-play', { viewport: { width: 1280, height: 800 } }, true);
const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
await shot('page-phone-portrait', { viewport: { width: 390, height: 844 }, ...phone }, false, true);
await shot('page-phone-landscape', { viewport: { width: 844, height: 390 }, ...phone }, false, true);
await shot('page-960x720-compact', { viewport: { width: 960, height: 720 } });
await b.close(); await s.close();
