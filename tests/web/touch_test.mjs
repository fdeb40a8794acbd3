// Flying by touch on a phone-sized screen (390 x 844): the touch controls
// are there and fit, each holds its key through the keyboard's own path
// (two at once too, and the shortest touch still seen held), a drag on the
// picture moves the mouse, a tap clicks (two fingers: the right button). The
// page records the flight; played back natively, the recording must end on
// the screen the page ended on, which the touches moved.
import path from 'node:path';
import {
  check,
  checkReplay,
  openPage,
  screenSelector,
  stopRun,
  until,
  waitFrames,
} from './support.mjs';

const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

async function centre(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

// Touches the control of this DOM code for `frames` frames; 0: lets go at
// once, both touch events sent together, so that the page has them in the
// same frame.
async function hold(page, code, frames) {
  const [x, y] = await centre(page, `#touch button[data-code="${code}"]`);
  if (frames > 0) {
    const touch = await page.touchscreen.touchStart(x, y);
    await waitFrames(page, frames);
    await touch.end();
  } else {
    page.cdp = page.cdp || await page.createCDPSession();
    await Promise.all([
      page.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] }),
      page.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
    ]);
  }
  await waitFrames(page, 2);
}

export async function touchFlight({ browser, base, work, runNative, pictures }) {
  const page = await openPage(browser, null, phone);
  await page.goto(`${base}/?args=${encodeURIComponent('/b --record rec.txt')}`);
  await until(page, 'window.terrviewReport && window.terrviewReport.frames >= 5',
    'the first frames');

  const layout = await page.evaluate((selector) => {
    const touch = document.getElementById('touch');
    const boxes = [...touch.querySelectorAll('button'), document.querySelector(selector)]
      .map((b) => b.getBoundingClientRect());
    return {
      shown: !touch.hidden,
      inside: boxes.every((b) => b.left >= 0 && b.right <= innerWidth && b.top >= 0 &&
        b.bottom <= innerHeight),
      large: boxes.every((b) => b.width >= 40 && b.height >= 40),
      width: document.documentElement.scrollWidth,
    };
  }, screenSelector);
  check('on a touch screen of 390 x 844 the touch controls are shown, with the picture, ' +
    'all on the screen, each at least 40 px', layout.shown && layout.inside && layout.large &&
    layout.width <= 390, JSON.stringify(layout));

  await hold(page, 'ArrowUp', 10);
  await hold(page, 'KeyJ', 6);
  await hold(page, 'NumpadSubtract', 4);
  await hold(page, 'KeyZ', 4);
  await hold(page, 'F1', 2);
  await hold(page, 'F3', 2);
  await hold(page, 'Space', 0);
  // Two controls at once: forward and turning right.
  const [ux, uy] = await centre(page, '#touch button[data-code="ArrowUp"]');
  const [rx, ry] = await centre(page, '#touch button[data-code="KeyL"]');
  const forward = await page.touchscreen.touchStart(ux, uy);
  const right = await page.touchscreen.touchStart(rx, ry);
  await waitFrames(page, 5);
  if (pictures) {
    await page.screenshot({ path: path.join(pictures, 'web-touch.png') });
  }
  await right.end();
  await forward.end();
  await waitFrames(page, 2);

  // A drag on the picture, a tap, and a tap of two fingers.
  const [cx, cy] = await centre(page, screenSelector);
  const drag = await page.touchscreen.touchStart(cx, cy);
  for (let i = 1; i <= 6; ++i) {
    await drag.move(cx + 9 * i, cy - 4 * i);
    await waitFrames(page, 1);
  }
  await drag.end();
  await waitFrames(page, 2);
  const tap = await page.touchscreen.touchStart(cx, cy);
  await tap.end();
  await waitFrames(page, 2);
  await hold(page, 'Enter', 0);
  const one = await page.touchscreen.touchStart(cx - 30, cy);
  const two = await page.touchscreen.touchStart(cx + 30, cy);
  await one.end();
  await two.end();
  await waitFrames(page, 4);
  await hold(page, 'Enter', 0);
  await hold(page, 'Home', 0);
  await waitFrames(page, 3);
  const report = await stopRun(page);
  check('the touch flight raised no error in the page', page.errors.length === 0,
    page.errors.join('; '));
  await page.close();

  const recording = Buffer.from(report.files['rec.txt'] || '', 'base64').toString('latin1');
  const keys = ['GreyUp', 'J', 'KPMinus', 'Z', 'F1', 'F3', 'Space', 'L', 'Enter', 'GreyHome'];
  const missing = keys.filter((k) => !new RegExp(`^press ${k}$`, 'm').test(recording));
  check('each touch control presses its key through the keyboard\'s path', missing.length === 0,
    `missing ${missing.join(', ')}`);
  // The shortest touch (Space, let go at once) is still held for a frame.
  const pressed = recording.indexOf('press Space\n');
  const released = recording.indexOf('release Space\n', pressed);
  check('a touch let go at once still holds its key for a frame', pressed >= 0 &&
    /^frames \d+$/m.test(recording.slice(pressed, released)));
  check('a drag on the picture moves the mouse, a tap clicks the left button and a tap of ' +
    'two fingers the right one', /^mouse \d+ -\d+$/m.test(recording) &&
    /^button left down\nbutton left up$/m.test(recording) &&
    /^button right down\nbutton right up$/m.test(recording), recording.slice(0, 400));

  checkReplay(runNative, path.join(work, 'touch'), recording, report.last, 'the touch flight');
}
