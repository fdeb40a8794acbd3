// The page flies as the native program does.
//
// 1. A scripted flight (tests/web/flight.txt: point and surface mode, a new
//    light, flight mode, the mouse with and without buttons) plays in the page
//    on the virtual clock, with a screenshot at every frame. The page's SHA-256
//    digests of every shown screen and DAC must equal those of the native
//    run's screenshots, and the page's screenshot files must equal the native
//    files byte for byte.
// 2. Unpaced, the picture ends on the last screen shown.
// 3. Real input: a click captures the mouse (pointer lock), a held key and
//    pointer motion steer the camera; the page records the run. Played back
//    natively, the recording must end on the same screen as the page did.
//    Esc lets the mouse go without ending the flight; the screenshot button
//    then writes one of the shown screens as an indexed PNG.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  check,
  checkReplay,
  readScreenshot,
  screenSelector,
  screenshotRgba,
  until,
  waitFrames,
} from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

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

export async function scriptedFlight({ browser, base, work, runNative }) {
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

// Unpaced, the page puts a screen on the canvas only when the browser gets
// its turn, not at every frame; the last screen shown must still end up in
// the picture.
export async function unpacedPicture({ browser, base, work, runNative }) {
  // Turning till the end, so that every frame differs from the one before.
  const script = 'tap Space\nframes 1\npress A\nframes 400\n';
  fs.writeFileSync(path.join(work, 'unpaced.txt'), script);
  const nativeDir = path.join(work, 'unpaced');
  fs.mkdirSync(nativeDir);
  runNative(['--script', '../unpaced.txt', '--screenshot', 'last.png'], nativeDir);

  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 950 });
  await page.goto(`${base}/?script=/work/unpaced.txt&args=${encodeURIComponent('--fps 0')}`);
  await until(page, 'window.terrviewReport && window.terrviewReport.done', 'the flight to end');
  const picture = await page.evaluate(async (selector) => {
    const canvas = document.querySelector(selector);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const digest = await crypto.subtle.digest('SHA-256', data);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }, screenSelector);
  check('an unpaced flight ends with its last screen in the picture',
    picture === screenshotRgba(path.join(nativeDir, 'last.png')));
  await page.close();
}

export async function realInput({ browser, base, work, runNative }) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 950 });
  const args = encodeURIComponent('/b --record rec.txt');
  await page.goto(`${base}/?args=${args}&digests=all`);
  await until(page, 'window.terrviewReport && window.terrviewReport.frames >= 5', 'the first frames');

  const box = await (await page.$(screenSelector)).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.click(x, y);
  await until(page, `document.pointerLockElement === document.querySelector('${screenSelector}')`,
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
  checkReplay(runNative, replayDir, recording, report.last, 'the real input');
}

