// What the browser test's parts share: checks, the native program, the
// server for the page and the test's files, waiting on the page, and reading
// terrview's screenshots.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

// The page's picture (the canvas the program draws into) and the stage around
// it, as the page names them.
export const screenSelector = '#screen';
export const stageSelector = '#stage';

export const results = { passed: 0, failed: 0 };
export function check(name, ok, detail = '') {
  if (ok) {
    results.passed += 1;
    console.log(`ok: ${name}`);
  } else {
    results.failed += 1;
    console.log(`FAILED: ${name}${detail ? ' — ' + detail : ''}`);
  }
}

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// One of terrview's screenshots: its 320 x 200 indexed pixels and its
// palette, the DAC's 6-bit levels expanded to 8 bits.
export function decodeScreenshot(file) {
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
  return { pixels, palette };
}

// The digests of a screenshot's screen and DAC, as the page reports them.
export function readScreenshot(file) {
  const { pixels, palette } = decodeScreenshot(file);
  const dac = Buffer.alloc(768);
  for (let i = 0; i < 768; ++i) {
    dac[i] = palette[i] >> 2;
  }
  return { screen: sha256(pixels), dac: sha256(dac) };
}

// The digest of a screenshot's picture as the page's canvas holds it: each
// pixel's colour as red, green, blue and an opaque alpha.
export function screenshotRgba(file) {
  const { pixels, palette } = decodeScreenshot(file);
  const rgba = Buffer.alloc(pixels.length * 4);
  for (let i = 0; i < pixels.length; ++i) {
    palette.copy(rgba, i * 4, pixels[i] * 3, pixels[i] * 3 + 3);
    rgba[i * 4 + 3] = 255;
  }
  return sha256(rgba);
}

// The native terrview of the build folder, headless, in `cwd`; `map` is the
// map file (the sample terrain when not given).
export function nativeRunner(nativeDir) {
  const terrview = path.resolve(nativeDir, 'terrview');
  const sampleMap = path.resolve(nativeDir, 'data/jacksboro.sem');
  return (args, cwd, map = sampleMap) => {
    const run = spawnSync(terrview, [map, '--headless', ...args], { cwd, encoding: 'latin1' });
    if (run.status !== 0) {
      throw new Error(`native terrview ${args.join(' ')}: status ${run.status}\n${run.stderr}`);
    }
  };
}

// The screen a native run of a script ends on: {screen, dac} digests.
export function nativeLastScreen(runNative, dir, script, map, extra = []) {
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  runNative([...extra, '--script', 'script.txt', '--screenshot', 'last.png'], dir, map);
  return readScreenshot(path.join(dir, 'last.png'));
}

// A recording the page made of `input`, played back natively in `dir`: the
// input must have moved the picture, and the native run must end on the
// page's last screen (`last`, digests).
export function checkReplay(runNative, dir, recording, last, input) {
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'rec.txt'), recording);
  runNative(['/b', '--script', 'rec.txt', '--screenshot', 'last.png'], dir);
  runNative(['/b', '--frames', '1', '--screenshot', 'start.png'], dir);
  const native = readScreenshot(path.join(dir, 'last.png'));
  const start = readScreenshot(path.join(dir, 'start.png'));
  check(`${input} moved the picture`, Boolean(last) && last.screen !== start.screen);
  check(`played back natively, the recording of ${input} ends on the page's last screen`,
    Boolean(last) && last.screen === native.screen && last.dac === native.dac,
    `page ${last && last.screen}, native ${native.screen}`);
}

// A mesh map of n x n rows of smooth hills, as a map file's text (CR LF).
export function hillMap(n, seed = 1) {
  const digits = (v, w) => String(v).padStart(w, '0');
  let header = '00000025000        1993' + digits(n, 3) + digits(n, 3) +
    '0360000' + '1390000' + '0360500' + '1390600';
  header = header.padEnd(225, ' ') + '1'.repeat(n);
  header = header.padEnd(1009, ' ');
  const lines = [header];
  for (let r = 0; r < n; ++r) {
    let line = '000100' + digits((r % 999) + 1, 3);
    for (let c = 0; c < n; ++c) {
      const h = Math.round(4000 + 2500 * Math.sin((r * seed) / 9) * Math.cos(c / 13) +
        900 * Math.sin((r + c) / 5));
      line += String(h).padStart(5, ' ');
    }
    lines.push(line);
  }
  return lines.join('\r\n') + '\r\n';
}

// A static server for the page and the test's own files, on 127.0.0.1. It
// counts the bytes it sends and keeps the addresses it could not serve.
export function serve(roots) {
  const stats = { bytes: 0, notFound: [], requests: [] };
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.svg': 'image/svg+xml' };
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    stats.requests.push({ url, host: req.headers.host });
    for (const [prefix, dir] of roots) {
      if (!url.startsWith(prefix)) {
        continue;
      }
      const rel = url.slice(prefix.length) || 'index.html';
      const file = path.join(dir, rel);
      if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        break;
      }
      const body = fs.readFileSync(file);
      stats.bytes += body.length;
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length });
      res.end(body);
      return;
    }
    stats.notFound.push(url);
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, stats })));
}

export async function until(page, test, what, seconds = 60) {
  try {
    await page.waitForFunction(test, { timeout: seconds * 1000, polling: 50 });
  } catch (e) {
    throw new Error(`timed out waiting for ${what}`);
  }
}

export const report = (page) => page.evaluate(() => window.terrviewReport);

const frames = (page) => page.evaluate(() => window.terrviewReport.frames);
export async function waitFrames(page, n) {
  const target = (await frames(page)) + n;
  await until(page, `window.terrviewReport.frames >= ${target}`, `${n} frames`);
}

// A new page of the given size that counts the page's own errors.
export async function openPage(browser, url, viewport = { width: 1400, height: 950 }) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e.message || e)));
  await page.setViewport(viewport);
  if (url) {
    await page.goto(url);
  }
  return page;
}

// Drops files on the picture as the browser would: each {name, bytes} or
// {name, size} (that many zero bytes).
export async function dropFiles(page, files) {
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const f of list) {
      const bytes = f.base64 !== undefined
        ? Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0)) : new Uint8Array(f.size);
      transfer.items.add(new File([bytes], f.name));
    }
    document.getElementById('stage').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map((f) => (f.bytes !== undefined
    ? { name: f.name, base64: Buffer.from(f.bytes).toString('base64') } : f)));
}

// Ends the page's run as a closed window does and returns its report.
export async function stopRun(page) {
  await page.evaluate(() => window.terrview.stop());
  await until(page, 'window.terrviewReport.done', 'the run to end', 20);
  return report(page);
}
