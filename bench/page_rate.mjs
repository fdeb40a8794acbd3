// The page's frame rate against the native program's, on the same scripts:
// headless Chromium plays a script unpaced (args=--fps 0) in the page of the
// web build, and the native terrview of a build folder plays it headless and
// unpaced with one thread (the page draws with one). Both modes, turning in
// place over the sample terrain, so that every frame shows the map.
//
//   node bench/page_rate.mjs NATIVE_BUILD_DIR WEB_DIR
//   ROUNDS=9 FRAMES=3000 taskset -c 2-6 node bench/page_rate.mjs build-bench out/web
//
// Rounds alternate the page and the native runs. The page's rate is its
// frames over the time from its first to its last shown frame; the native
// rate is taken from a long and a short run by the wall clock (their
// difference in frames over their difference in time), so that both leave
// the start-up out. Prints each mode's medians (and extremes) and the ratio
// of the page's rate to the native one, round by round. Uses the browser
// test's Node packages (tests/web/run.sh installs them).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/web/support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(here, '../tests/web/package.json'))('puppeteer-core');

const [nativeDir, webDir] = process.argv.slice(2);
if (!nativeDir || !webDir) {
  console.error('usage: node bench/page_rate.mjs NATIVE_BUILD_DIR WEB_DIR');
  process.exit(2);
}
const rounds = Math.max(Number(process.env.ROUNDS || 7), 1);
const frames = Number(process.env.FRAMES || 2000);
const shortFrames = Math.max(Math.floor(frames / 10), 1);
const terrview = path.resolve(nativeDir, 'terrview');
const sample = path.resolve(nativeDir, 'data/jacksboro.sem');

const MODES = [['point mode', ''], ['surface mode', 'tap Space\nframes 1\n']];
const script = (prefix, n) => `${prefix}press A\nframes ${n}\nrelease A\n`;

const work = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'terrview-rate-')));
for (const [i, [, prefix]] of MODES.entries()) {
  fs.writeFileSync(path.join(work, `long-${i}.txt`), script(prefix, frames));
  fs.writeFileSync(path.join(work, `short-${i}.txt`), script(prefix, shortFrames));
}

function nativeSeconds(name) {
  const start = process.hrtime.bigint();
  const run = spawnSync(terrview, [sample, '--headless', '--fps', '0', '--threads', '1',
    '--script', name], { cwd: work, stdio: 'ignore' });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (run.status !== 0) {
    throw new Error(`native terrview --script ${name}: status ${run.status}`);
  }
  return seconds;
}

async function pageRate(browser, base, name) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 950 });
  await page.goto(`${base}/?script=/work/${name}&args=${encodeURIComponent('--fps 0')}`);
  // Asked rarely, so that the asking costs the page next to nothing.
  await page.waitForFunction('window.terrviewReport && window.terrviewReport.done',
    { timeout: 600000, polling: 1000 });
  const report = await page.evaluate(() => window.terrviewReport);
  await page.close();
  if (report.exitCode !== 0 || report.frames < 2) {
    throw new Error(`the page's run of ${name}: status ${report.exitCode}`);
  }
  return (report.frames - 1) / report.seconds;
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const summary = (v, digits) =>
  `${median(v).toFixed(digits)} (${Math.min(...v).toFixed(digits)}..` +
  `${Math.max(...v).toFixed(digits)})`;

const { server } = await serve([['/work/', work], ['/', path.resolve(webDir)]]);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  // A first run, untimed, so that the browser has the page's files at hand.
  await pageRate(browser, base, 'short-0.txt');
  const figures = MODES.map(() => ({ page: [], native: [], ratio: [] }));
  for (let r = 0; r < rounds; ++r) {
    for (const [i] of MODES.entries()) {
      const native = async () => (frames - shortFrames) /
        (nativeSeconds(`long-${i}.txt`) - nativeSeconds(`short-${i}.txt`));
      const inPage = () => pageRate(browser, base, `long-${i}.txt`);
      const [a, b] = r % 2 === 0 ? [inPage, native] : [native, inPage];
      const first = await a();
      const second = await b();
      const [pageFps, nativeFps] = r % 2 === 0 ? [first, second] : [second, first];
      figures[i].page.push(pageFps);
      figures[i].native.push(nativeFps);
      figures[i].ratio.push(pageFps / nativeFps);
    }
  }
  console.log(`The page against native headless, ${frames} frames unpaced, one thread: ` +
    `medians (and extremes) of ${rounds} rounds`);
  for (const [i, [mode]] of MODES.entries()) {
    const f = figures[i];
    console.log(`  ${mode.padEnd(13)} page ${summary(f.page, 0)} frames/s, native ` +
      `${summary(f.native, 0)} frames/s, page / native ${summary(f.ratio, 2)}`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
