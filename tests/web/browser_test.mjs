// The browser test of the web build: headless Chromium loads the page from a
// server on 127.0.0.1, and what it shows and writes is compared with native
// headless runs of the same input.
//
//   node tests/web/browser_test.mjs NATIVE_BUILD_DIR WEB_DIR [PICTURE_DIR]
//
// Its parts: the page flies as the native program does, with scripts and
// with real input (flight_test.mjs); the page around it never locks up,
// never loses a message, serves keyboard users and takes ?map= and ?script=
// for every start (page_test.mjs); flying by touch on a phone-sized screen
// (touch_test.mjs); importing elevation models in the page against the native
// demconv (dem_test.mjs). With PICTURE_DIR, the README's pictures of the page
// are written there (web-page.png, web-touch.png, web-dem.png).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { realInput, scriptedFlight, unpacedPicture } from './flight_test.mjs';
import {
  addressOrigins, addressParameters, firstLoad, keyboard, messagesAndFiles, refusedOptions,
  scriptFolder,
} from './page_test.mjs';
import { check, nativeRunner, results, serve, until } from './support.mjs';
import { touchFlight } from './touch_test.mjs';
import { demImport } from './dem_test.mjs';

const [nativeDir, webDir, pictures] = process.argv.slice(2);
if (!nativeDir || !webDir) {
  console.error('usage: node browser_test.mjs NATIVE_BUILD_DIR WEB_DIR [PICTURE_DIR]');
  process.exit(2);
}
const work = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'terrview-web-')));

// A picture of the page for the README: the sample terrain in surface mode.
async function picture({ browser, base, work }) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1360, height: 860 });
  fs.writeFileSync(path.join(work, 'picture.txt'),
    'frames 10\npress Up\nframes 25\nrelease Up\ntap Space\nframes 100000\n');
  await page.goto(`${base}/?script=/work/picture.txt`);
  await until(page, 'window.terrviewReport && window.terrviewReport.frames >= 90', 'the picture');
  await page.evaluate(() => document.activeElement.blur());
  await page.screenshot({ path: path.join(pictures, 'web-page.png') });
  await page.evaluate(() => window.terrview.stop());
  await page.close();
}

const { server, stats } = await serve([['/work/', work], ['/', path.resolve(webDir)]]);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
const context = { browser, base, work, stats, nativeDir, runNative: nativeRunner(nativeDir),
  pictures };
const parts = [firstLoad, scriptedFlight, unpacedPicture, realInput, scriptFolder, refusedOptions,
  messagesAndFiles, keyboard, addressParameters, addressOrigins, touchFlight, demImport];
if (pictures) {
  parts.push(picture);
}
try {
  for (const part of parts) {
    try {
      await part(context);
    } catch (e) {
      check(`${part.name} ran to its end`, false, e.message);
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${results.passed} passed, ${results.failed} failed`);
process.exit(results.failed === 0 ? 0 : 1);
