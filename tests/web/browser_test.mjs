// The browser test of the web build: headless Chromium loads the page from a
// server on 127.0.0.1 and its screens are compared with native headless runs.
//
//   node tests/web/browser_test.mjs NATIVE_BUILD_DIR WEB_DIR [PICTURE.png]
//
// 1. A scripted flight (tests/web/flight.txt: point and surface mode, a new
//    light, flight mode, the mouse with and without buttons) plays in the page
//    on the virtual clock, with a screenshot at every frame. The page's SHA-256
//    digests of every shown screen and DAC must equal those of the native
//    run's screenshots, and the page's screenshot files must equal the native
//    files byte for byte.
// 2. Real input: a click captures the mouse (pointer lock), a held key and
//    pointer motion steer the camera; the page records the run. Played back
//    natively, the recording must end on the same screen as the page did.
//    Esc lets the mouse go without ending the flight; the screenshot button
//    then writes one of the shown screens as an indexed PNG.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const [nativeDir, webDir, picturePath] = process.argv.slice(2);
if (!nativeDir || !webDir) {
  console.error('usage: node browser_test.mjs NATIVE_BUILD_DIR WEB_DIR [PICTURE.png]');
  process.exit(2);
}
const terrview = path.resolve(nativeDir, 'terrview');
const sampleMap = path.resolve(nativeDir, 'data/jacksboro.sem');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'terrview-web-'));

let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) {
    passed += 1;
    console.log(`ok: ${name}`);
  } else {
    failed += 1;
    console.log(`FAILED: ${name}${detail ? ' — ' + detail : ''}`);
  }
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The pixels and DAC levels of one of terrview's screenshots: 320 x 200
// indexed pixels, the palette the DAC's 6-bit levels expanded to 8 bits.
function readScreenshot(file) {
  const png = fs.readFileSync(file);
  let offset = 8;
  let palette = null;
  const data = [];
  let width = 0;
  let height = 0;
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) {
        throw new Error(`${file}: not 8-bit indexed without interlace`);
      }
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; ++x) {
      const v = raw[y * (width + 1) + 1 + x];
      const a = x > 0 ? pixels[y * width + x - 1] : 0;
      const b = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const c = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let p = 0;
      if (filter === 1) {
        p = a;
      } else if (filter === 2) {
        p = b;
      } else if (filter === 3) {
        p = (a + b) >> 1;
      } else if (filter === 4) {
        const e = a + b - c;
        const pa = Math.abs(e - a);
        const pb = Math.abs(e - b);
        const pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * width + x] = (v + p) & 0xff;
    }
  }
  const dac = Buffer.alloc(768);
  for (let i = 0; i < 768; ++i) {
    dac[i] = palette[i] >> 2;
  }
  return { screen: sha256(pixels), dac: sha256(dac) };
}

// The script again with a screenshot fNNNN.png at the boundary of every
// frame; returns it and the number of the last frame.
function withScreenshots(script) {
  const name = (k) => `f${String(k).padStart(4, '0')}.png`;
  const lines = [`screenshot ${name(1)}`];
  let frame = 1;
  for (const line of script.split('\n')) {
    const m = /^\s*frames\s+(\d+)\s*$/i.exec(line);
    if (!m) {
      lines.push(line);
      continue;
    }
    for (let i = 0; i < Number(m[1]); ++i) {
      frame += 1;
      lines.push('frames 1', `screenshot ${name(frame)}`);
    }
  }
  return { text: lines.join('\n') + '\n', last: frame, name };
}

function runNative(args, cwd) {
  const run = spawnSync(terrview, [sampleMap, '--headless', ...args], { cwd, encoding: 'latin1' });
  if (run.status !== 0) {
    throw new Error(`native terrview ${args.join(' ')}: status ${run.status}\n${run.stderr}`);
  }
}

// A static server for the page and the test's own files, on 127.0.0.1.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };
function serve(roots) {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    for (const [prefix, dir] of roots) {
      if (!url.startsWith(prefix)) {
        continue;
      }
      const rel = url.slice(prefix.length) || 'index.html';
      const file = path.join(dir, rel);
      if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        break;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(fs.readFileSync(file));
      return;
    }
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function until(page, test, what, seconds = 60) {
  try {
    await page.waitForFunction(test, { timeout: seconds * 1000, polling: 100 });
  } catch (e) {
    throw new Error(`timed out waiting for ${what}`);
  }
}

const frames = (page) => page.evaluate(() => window.terrviewReport.frames);
async function waitFrames(page, n) {
  const target = (await frames(page)) + n;
  await until(page, `window.terrviewReport.frames >= ${target}`, `${n} frames`);
}

async function scriptedFlight(browser, base) {
  const flight = withScreenshots(fs.readFileSync(path.join(here, 'flight.txt'), 'utf8'));
  fs.writeFileSync(path.join(work, 'flight-shots.txt'), flight.text);
  const nativeDir = path.join(work, 'native');
  fs.mkdirSync(nativeDir);
  runNative(['--script', '../flight-shots.txt'], nativeDir);

  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 950 });
  const args = encodeURIComponent('--fps 0');
  await page.goto(`${base}/?script=/work/flight-shots.txt&digests=all&args=${args}`);
  await until(page, 'window.terrviewReport && window.terrviewReport.done', 'the flight to end');
  const report = await page.evaluate(() => window.terrviewReport);

  check('the scripted flight ends with status 0', report.exitCode === 0, `status ${report.exitCode}`);
  check('the page shows as many frames as the native run', report.frames === flight.last,
    `${report.frames} shown, ${flight.last} native`);
  let same = 0;
  const differing = [];
  for (let k = 1; k <= flight.last; ++k) {
    const native = readScreenshot(path.join(nativeDir, flight.name(k)));
    const shown = report.digests[k] || {};
    if (shown.screen === native.screen && shown.dac === native.dac) {
      same += 1;
    } else {
      differing.push(k);
    }
  }
  check('every shown screen and DAC equals the native run\'s', differing.length === 0,
    `frames ${differing.slice(0, 10).join(', ')} differ (${same} of ${flight.last} equal)`);
  const differingFiles = [];
  for (let k = 1; k <= flight.last; ++k) {
    const name = flight.name(k);
    const native = fs.readFileSync(path.join(nativeDir, name)).toString('base64');
    if (report.files[name] !== native) {
      differingFiles.push(name);
    }
  }
  check('the page\'s screenshot files equal the native ones byte for byte',
    differingFiles.length === 0, differingFiles.slice(0, 5).join(', '));
  await page.close();
}

async function realInput(browser, base) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 950 });
  const args = encodeURIComponent('/b --record rec.txt');
  await page.goto(`${base}/?args=${args}&digests=all`);
  await until(page, 'window.terrviewReport && window.terrviewReport.frames >= 5', 'the first frames');

  const box = await (await page.$('#screen')).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.click(x, y);
  await until(page, 'document.pointerLockElement === document.getElementById("screen")',
    'the pointer lock', 10);
  check('a click on the picture captures the mouse', true);

  await page.keyboard.down('KeyA');
  await waitFrames(page, 8);
  await page.keyboard.up('KeyA');
  await waitFrames(page, 2);
  // Keys by their place on the keyboard: grey keys with their prefix, both
  // Shifts, the keypad; each as the recording names its scan code.
  const keys = [['ArrowUp', 'GreyUp'], ['ShiftLeft', 'LShift'], ['ShiftRight', 'RShift'],
    ['NumpadSubtract', 'KPMinus'], ['Numpad8', 'Up'], ['NumpadEnter', 'KPEnter'], ['F2', 'F2']];
  for (const [code] of keys) {
    await page.keyboard.down(code);
    await waitFrames(page, 2);
    await page.keyboard.up(code);
    await waitFrames(page, 1);
  }
  for (let i = 1; i <= 6; ++i) {
    await page.mouse.move(x + 25 * i, y - 8 * i);
    await waitFrames(page, 1);
  }
  await waitFrames(page, 3);
  await page.keyboard.press('Escape');
  await waitFrames(page, 3);
  const free = await page.evaluate(() => document.pointerLockElement === null &&
    !window.terrviewReport.done);
  check('Esc lets the mouse go and the flight goes on', free);
  await page.click('#shot');
  await until(page, 'document.querySelector("#pictures a")', 'the screenshot link', 10);
  await page.evaluate(() => window.terrview.stop());
  await until(page, 'window.terrviewReport.done', 'the run to end', 20);
  const report = await page.evaluate(() => window.terrviewReport);
  await page.close();

  const recording = Buffer.from(report.files['rec.txt'] || '', 'base64').toString('latin1');
  check('the key reached the program', /^press A$/m.test(recording) && /^release A$/m.test(recording),
    recording.slice(0, 200));
  const missing = keys.filter(([, name]) => !new RegExp(`^press ${name}$`, 'm').test(recording) ||
    !new RegExp(`^release ${name}$`, 'm').test(recording)).map(([code]) => code);
  check('grey keys, both Shifts and the keypad reach the program as their scan codes',
    missing.length === 0, missing.join(', '));
  check('the pointer-lock motion reached the program', /^mouse -?\d+ -?\d+$/m.test(recording),
    recording.slice(0, 200));

  const replayDir = path.join(work, 'replay');
  fs.mkdirSync(replayDir);
  const shot = report.files['terrview-0001.png'];
  let shotShown = false;
  if (shot) {
    fs.writeFileSync(path.join(replayDir, 'shot.png'), Buffer.from(shot, 'base64'));
    const d = readScreenshot(path.join(replayDir, 'shot.png'));
    shotShown = Object.values(report.digests).some((e) => e.screen === d.screen && e.dac === d.dac);
  }
  check('the screenshot button writes a screen as shown, as an indexed PNG', shotShown);
  fs.writeFileSync(path.join(replayDir, 'rec.txt'), recording);
  runNative(['/b', '--script', 'rec.txt', '--screenshot', 'last.png'], replayDir);
  runNative(['/b', '--frames', '1', '--screenshot', 'start.png'], replayDir);
  const native = readScreenshot(path.join(replayDir, 'last.png'));
  const start = readScreenshot(path.join(replayDir, 'start.png'));
  check('the input moved the camera', report.last && report.last.screen !== start.screen);
  check('played back natively, the recording ends on the page\'s last screen',
    report.last && report.last.screen === native.screen && report.last.dac === native.dac,
    `page ${report.last && report.last.screen}, native ${native.screen}`);
}

// A picture of the page for the README: the sample terrain in surface mode.
async function picture(browser, base, file) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1360, height: 860 });
  fs.writeFileSync(path.join(work, 'picture.txt'),
    'frames 10\npress Up\nframes 25\nrelease Up\ntap Space\nframes 100000\n');
  await page.goto(`${base}/?script=/work/picture.txt`);
  await until(page, 'window.terrviewReport && window.terrviewReport.frames >= 90', 'the picture');
  await page.screenshot({ path: file });
  await page.evaluate(() => window.terrview.stop());
  await page.close();
}

const server = await serve([['/work/', work], ['/', path.resolve(webDir)]]);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  await scriptedFlight(browser, base);
  await realInput(browser, base);
  if (picturePath) {
    await picture(browser, base, picturePath);
  }
} catch (e) {
  check('the browser test ran to its end', false, e.message);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
