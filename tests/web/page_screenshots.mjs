// The page's screenshots in docs/screenshots (page-*.png): the page at 1280 x 800 on the
// title and 2.5 s into a game, at 960 x 720, and on a phone (390 x 844 at 3x, touch) held
// both ways, each in a fresh context with the pointer on the sky. Not a test.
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
async function shot(name, options, play) {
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
  await ctx.close();
}
await shot('page-1280x800-title', { viewport: { width: 1280, height: 800 } });
await shot('page-1280x800-play', { viewport: { width: 1280, height: 800 } }, true);
const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
await shot('page-phone-portrait', { viewport: { width: 390, height: 844 }, ...phone });
await shot('page-phone-landscape', { viewport: { width: 844, height: 390 }, ...phone });
await shot('page-960x720-compact', { viewport: { width: 960, height: 720 } });
await b.close(); await s.close();
