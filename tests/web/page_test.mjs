// The page around the program: it never locks up and never loses a message,
// keyboard users reach everything, and the address parameters ?map= and
// ?script= hold for every start.
import fs from 'node:fs';
import path from 'node:path';
import {
  check,
  dropFiles,
  hillMap,
  nativeLastScreen,
  openPage,
  report,
  screenSelector,
  stageSelector,
  stopRun,
  until,
  waitFrames,
} from './support.mjs';

const flying = (n = 3) => `window.terrviewReport && window.terrviewReport.frames >= ${n}`;
const noticeSays = (text) =>
  `window.terrviewReport && window.terrviewReport.notice.includes(${JSON.stringify(text)})`;
const same = (a, b) => Boolean(a && b && a.screen === b.screen && a.dac === b.dac);

// Presses the button of the notice on the picture that has this label.
async function pressNotice(page, label) {
  for (const button of await page.$$('#notice-actions button')) {
    if ((await button.evaluate((b) => b.textContent)) === label) {
      await button.click();
      return;
    }
  }
  throw new Error(`the notice has no button "${label}"`);
}

// The first load: a word on the stage while the program loads, nothing the
// page asks for is missing (its icon too), and it all takes under 1 MB.
export async function firstLoad({ browser, base, stats }) {
  const page = await openPage(browser, null);
  await page.setRequestInterception(true);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  page.on('request', (request) => {
    if (request.url().endsWith('/terrview.wasm')) {
      held.then(() => request.continue());
    } else {
      request.continue();
    }
  });
  const missingBefore = stats.notFound.length;
  stats.bytes = 0;
  await page.goto(`${base}/`, { waitUntil: 'domcontentloaded' });
  const loading = await page.evaluate(() => !document.getElementById('notice').hidden &&
    document.getElementById('notice-text').textContent);
  check('while the program loads, the stage says so', /Loading/.test(loading || ''),
    String(loading));
  release();
  await until(page, flying(5), 'the first frames');
  await page.waitForNetworkIdle({ idleTime: 300 });
  const bytes = stats.bytes;
  check(`the first load is under 1 MB (${bytes.toLocaleString('en')} bytes)`, bytes < 1000000);
  const missing = stats.notFound.slice(missingBefore);
  check('every file the page asks for is there (its icon too)', missing.length === 0,
    missing.join(', '));
  const touch = await page.evaluate(() => document.getElementById('touch').hidden);
  check('without a touch screen there are no touch controls', touch);
  await stopRun(page);
  check('the first load raised no error in the page', page.errors.length === 0,
    page.errors.join('; '));
  await page.close();
}

// ?script= naming a folder is refused, and the page goes on starting the
// viewer (it used to freeze for good).
export async function scriptFolder({ browser, base }) {
  const page = await openPage(browser, `${base}/?script=/work/`);
  await until(page, noticeSays('folder'), 'the refusal of ?script=/work/', 20);
  const refused = await report(page);
  await pressNotice(page, 'Fly the sample terrain');
  await until(page, flying(3), 'a flight after the refusal', 20);
  await page.click('#sample');
  await until(page, 'window.terrviewReport.runs === 2 && window.terrviewReport.frames >= 3',
    'a second start', 20);
  check('?script= ending in / is refused with a notice, and the viewer starts after it',
    refused.runs === 0);
  await stopRun(page);
  await page.close();
}

// Files of the address only from the page's own server.
export async function addressOrigins({ browser, base, stats }) {
  const other = base.replace('127.0.0.1', 'localhost');
  const cases = [
    ['?script= on another origin', `script=${encodeURIComponent(`${other}/work/short.txt`)}`],
    ['?script= as a data: address', `script=${encodeURIComponent('data:text/plain,frames 5')}`],
    ['?map= on another origin', `map=${encodeURIComponent(`${other}/work/hills.sem`)}`],
  ];
  const wrong = [];
  for (const [what, query] of cases) {
    const asked = stats.requests.length;
    const page = await openPage(browser, `${base}/?${query}`);
    await until(page, noticeSays('own server'), `the refusal of ${what}`, 20);
    const r = await report(page);
    const fetched = stats.requests.slice(asked).some((q) => q.host !== new URL(base).host);
    if (r.runs !== 0 || fetched) {
      wrong.push(`${what}: ${r.runs} runs${fetched ? ', fetched' : ''}`);
    }
    await page.close();
  }
  check('?script= and ?map= read only from the page\'s own server', wrong.length === 0,
    wrong.join('; '));
}

// The options that make no sense in a page are refused, with a notice.
export async function refusedOptions({ browser, base }) {
  const wrong = [];
  const options = ['--headless', '--frames 1000000000', '--scale 2', '--fullscreen',
    '--square-pixels', '--dem hills.tif'];
  for (const [i, words] of options.entries()) {
    const option = words.split(' ')[0];
    const page = await openPage(browser, `${base}/?args=${encodeURIComponent('/b ' + words)}`);
    await until(page, noticeSays('no meaning'), `the refusal of ${option}`, 20);
    const r = await report(page);
    if (r.runs !== 0 || !r.notice.includes(option)) {
      wrong.push(`${option}: ${r.runs} runs, "${r.notice}"`);
    }
    if (i === 0) {
      await pressNotice(page, 'Fly without ?args');
      await until(page, flying(3), 'a flight without the refused args', 20);
      await stopRun(page);
    }
    await page.close();
  }
  check('--headless, --frames, --scale, --fullscreen, --square-pixels and --dem are refused ' +
    'in the page with a notice', wrong.length === 0, wrong.join('; '));
}

// The program's text as it prints it, a map file and a palette file too
// large refused unread, a palette after them, and a bad map's message kept
// with the picture cleared.
export async function messagesAndFiles({ browser, base }) {
  const page = await openPage(browser, `${base}/`);
  await until(page, flying(5), 'the first frames');
  const log = await page.$eval('#log', (e) => e.textContent);
  check('the program\'s text shows as a terminal shows it: the row marks over the dots after ' +
    'a carriage return, the last line without its line end', /^o{10,} *$/m.test(log) &&
    /\n\no{10,}$/.test(log) && !/^\.\.\./m.test(log), JSON.stringify(log.slice(-100)));

  const { runs, largestMapFile, largestPaletteFile } = await report(page);
  await page.evaluate(() => {
    window.filesRead = [];
    const read = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function () {
      window.filesRead.push(this.name);
      return read.call(this);
    };
  });
  await dropFiles(page, [{ name: 'big.sem', size: largestMapFile + 1 }]);
  await until(page, noticeSays('big.sem'), 'the refusal of a map too large', 10);
  await waitFrames(page, 3);
  let r = await report(page);
  const read = await page.evaluate(() => window.filesRead);
  check('a map file larger than the loader can use is refused unread, and the flight goes on',
    r.runs === runs && !r.done && !read.includes('big.sem') && largestMapFile > 1000000,
    `${r.runs} runs, read ${read.join(', ')}, limit ${largestMapFile}`);
  await pressNotice(page, 'OK');
  await dropFiles(page, [{ name: 'big.pal', size: largestPaletteFile + 1 }]);
  await until(page, noticeSays('big.pal'), 'the refusal of a palette too large', 10);
  await waitFrames(page, 3);
  r = await report(page);
  const readAfter = await page.evaluate(() => window.filesRead);
  check('... and a palette file larger than the program reads', r.runs === runs && !r.done &&
    !readAfter.includes('big.pal') && largestPaletteFile === 120 * 100001,
  `${r.runs} runs, read ${readAfter.join(', ')}, limit ${largestPaletteFile}`);

  await dropFiles(page, [{ name: 'colours.pal', bytes: Buffer.from('2 4\n10 40 20\n50 30 10\n') }]);
  await until(page, `window.terrviewReport.runs === ${runs + 1} && ` +
    'window.terrviewReport.frames >= 3', 'the start with the palette', 20);
  r = await report(page);
  check('a palette dropped next starts the map flown before with it',
    r.args[0] === '/data/jacksboro.sem' && r.args.includes('/pcolours.pal'), r.args.join(' '));

  await dropFiles(page, [{ name: 'bad.sem', bytes: Buffer.from('garbage header\n') }]);
  await until(page, `window.terrviewReport.runs === ${runs + 2} && window.terrviewReport.done`,
    'the end of the bad map', 20);
  r = await report(page);
  const text = await page.$eval('#log', (e) => e.textContent);
  const black = await page.evaluate((selector) => {
    const canvas = document.querySelector(selector);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return data.every((v, i) => i % 4 === 3 || v === 0);
  }, screenSelector);
  check('a bad map ends with status 1 and its message as printed',
    r.exitCode === 1 && text.includes('LOADING MAPFILE...') && /^ Error data!!!$/m.test(text),
    JSON.stringify(text.slice(-200)));
  check('... and the notice points to it, over a cleared picture',
    r.notice.includes('messages are below') && black, r.notice);
  check('no error in the page', page.errors.length === 0, page.errors.join('; '));
  await page.close();
}

// Keyboard users: the picture has the focus at the start, a role and a label;
// it takes the keys only while it has the focus; Tab leaves it and reaches
// every button, which Enter and Space press; F5 and Tab are left to the
// browser; F12 and the screenshot button both download the screenshot; F11
// puts the picture in full screen and takes it out again.
export async function keyboard({ browser, base, work }) {
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  const page = await openPage(browser, null);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(`${base}/?args=${encodeURIComponent('/b --record rec.txt')}`);
  await until(page, flying(5), 'the first frames');
  await page.evaluate(() => {
    window.leftToBrowser = [];
    window.addEventListener('keydown', (e) => {
      if (!e.defaultPrevented) {
        window.leftToBrowser.push(e.code);
        if (e.code === 'F5') {
          e.preventDefault(); // the test's page stays
        }
      }
    });
  });
  const picture = await page.evaluate((selector) => {
    const c = document.querySelector(selector);
    return { focused: document.activeElement === c, role: c.getAttribute('role'),
      label: c.getAttribute('aria-label') || '' };
  }, screenSelector);
  check('the picture has the focus at the start, a role and a label',
    picture.focused && picture.role === 'application' && picture.label.length > 20,
    JSON.stringify(picture));

  await page.keyboard.down('KeyD');
  await waitFrames(page, 3);
  await page.keyboard.up('KeyD');
  await waitFrames(page, 2);
  await page.keyboard.press('F5');
  await page.keyboard.press('F12');
  await waitFrames(page, 3);

  const order = [];
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id));
  }
  check('Tab leaves the picture and reaches every button', order.join(' ') ===
    'open shot demo sample', order.join(' '));
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const onShot = await page.evaluate(() => document.activeElement.id === 'shot');
  await page.keyboard.press('Enter');
  await waitFrames(page, 3);
  await page.keyboard.press('Space');
  await waitFrames(page, 3);
  await page.keyboard.press('KeyA'); // a button's key, not the program's
  await waitFrames(page, 2);

  await page.focus(screenSelector);
  await page.keyboard.press('F11');
  await until(page, `document.fullscreenElement === document.querySelector('${stageSelector}')`,
    'full screen', 10);
  await waitFrames(page, 2);
  const fitted = await page.evaluate((selector) => {
    const c = document.querySelector(selector).getBoundingClientRect();
    return c.width === 320 * Math.floor(Math.min(innerWidth / 320, innerHeight / 240));
  }, screenSelector);
  await page.keyboard.press('F11');
  await until(page, 'document.fullscreenElement === null', 'the end of full screen', 10);
  check('F11 puts the picture in full screen, fitted, and takes it out again', fitted);

  await page.keyboard.down('KeyW');
  await waitFrames(page, 3);
  await page.keyboard.up('KeyW');
  await waitFrames(page, 2);
  const r = await stopRun(page);
  const left = await page.evaluate(() => window.leftToBrowser);
  const recording = Buffer.from(r.files['rec.txt'] || '', 'base64').toString('latin1');
  check('the program takes the keys only while the picture has the focus',
    /^press D$/m.test(recording) && /^press W$/m.test(recording) &&
    !/^press (A|Space|Enter)$/m.test(recording), recording.slice(0, 300));
  check('Tab and F5 are left to the browser', left.includes('Tab') && left.includes('F5'),
    left.join(' '));
  const shots = fs.readdirSync(downloads).filter((n) => /^terrview-\d{4}\.png$/.test(n)).sort();
  check('F12 and the screenshot button (Enter, Space) each download their screenshot',
    onShot && shots.join(' ') === 'terrview-0001.png terrview-0002.png terrview-0003.png',
    shots.join(' '));
  check('no error in the page', page.errors.length === 0, page.errors.join('; '));
  await page.close();
}

// ?map= and ?script= start on that map with that flight, again on every
// start, and the script plays on a map dropped later; a --gif written in the
// page is offered for download and equals the native one.
export async function addressParameters({ browser, base, work, runNative }) {
  fs.writeFileSync(path.join(work, 'hills.sem'), hillMap(96));
  fs.writeFileSync(path.join(work, 'dales.sem'), hillMap(120, 2));
  const script = 'press Up\nframes 6\nrelease Up\ntap Space\nhold J 5\nframes 3\n';
  fs.writeFileSync(path.join(work, 'short.txt'), script);
  const hills = nativeLastScreen(runNative, path.join(work, 'native-hills'), script,
    path.join(work, 'hills.sem'), ['--gif', 'fly.gif']);
  const gif = fs.readFileSync(path.join(work, 'native-hills', 'fly.gif')).toString('base64');
  const dales = nativeLastScreen(runNative, path.join(work, 'native-dales'), script,
    path.join(work, 'dales.sem'));

  const page = await openPage(browser, `${base}/?map=/work/hills.sem&script=/work/short.txt` +
    `&args=${encodeURIComponent('--gif fly.gif')}`);
  await until(page, 'window.terrviewReport.done', 'the first flight');
  let r = await report(page);
  check('?map= and ?script= start the page on that map with that flight',
    r.exitCode === 0 && same(r.last, hills));
  const links = await page.$$eval('#pictures a', (all) => all.map((a) => a.download));
  check('a --gif written in the page is offered for download, equal to the native one',
    links.includes('fly.gif') && r.files['fly.gif'] === gif, links.join(' '));
  await pressNotice(page, 'Fly again');
  await until(page, 'window.terrviewReport.runs === 2 && window.terrviewReport.done',
    'the second flight');
  r = await report(page);
  check('... again on the next start', r.exitCode === 0 && same(r.last, hills));
  const dropped = { name: 'dales.sem', bytes: fs.readFileSync(path.join(work, 'dales.sem')) };
  await dropFiles(page, [dropped]);
  await until(page, 'window.terrviewReport.runs === 3 && window.terrviewReport.done',
    'the flight over the dropped map');
  r = await report(page);
  check('... and on a map dropped later', r.exitCode === 0 && same(r.last, dales));
  await page.close();
}
