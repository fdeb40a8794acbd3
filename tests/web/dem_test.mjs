// Importing elevation models in the page: a GeoTIFF, an SRTM tile, an FG-GML
// ZIP archive, an ASCII grid without a coordinate system placed by degrees, a
// compound system, a band with a scale and an offset, one in feet and a
// raster of several bands (made from the fixtures, dem_fixtures.mjs) dropped
// on the picture give the mesh map file the native demconv writes for the
// same input with the same (default) window: the same corners, the heights
// equal in tenths on at least 99.9 % of the cells and the same no-data cells
// (no input here reaches where the page's newer GDAL is known to differ), and
// the same notes. A VRT under a GeoTIFF's name and a raster with a VRT beside
// it as its overview are refused in both with the same message. GDAL's files
// arrive only with the first import, with a progress bar; the map is saved as
// the .sem demconv writes. ?map= naming an elevation model imports it.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  asciiGrid, fgGmlZip, geoTiff, hostileFiles, otherRasters, srtmTile,
} from './dem_fixtures.mjs';
import { check, dropFiles, openPage, report, stopRun, until } from './support.mjs';

// The header and the fields of a mesh map file.
function meshMap(text) {
  const lines = text.split('\r\n').filter((l) => l !== '');
  const size = Number(lines[0].slice(23, 26));
  const fields = lines.slice(1).map((l) => {
    const row = [];
    for (let j = 0; j < size; ++j) {
      row.push(Number(l.slice(9 + 5 * j, 14 + 5 * j)));
    }
    return row;
  });
  return { header: lines[0], fields: fields.flat() };
}

function compare(pageText, nativeText) {
  const a = meshMap(pageText);
  const b = meshMap(nativeText);
  let equal = 0;
  let masks = 0;
  for (let i = 0; i < b.fields.length; ++i) {
    equal += a.fields[i] === b.fields[i] ? 1 : 0;
    masks += (a.fields[i] === -9999) !== (b.fields[i] === -9999) ? 1 : 0;
  }
  return { corners: a.header === b.header, share: equal / b.fields.length, masks,
    cells: b.fields.length === a.fields.length };
}

// demconv on one input in the folder: its status, its notes (standard
// error's lines without "demconv: ") and the file it wrote.
function nativeImport(nativeDir, dir, input) {
  const out = input.replace(/\.[^.]*$/, '') + '.native.sem';
  const run = spawnSync(path.resolve(nativeDir, 'demconv'), [input, out], { cwd: dir,
    encoding: 'latin1' });
  const notes = run.stderr.split('\n').filter((l) => l !== '')
    .map((l) => l.replace(/^demconv: /, ''));
  return { status: run.status, notes,
    map: run.status === 0 ? fs.readFileSync(path.join(dir, out), 'latin1') : null };
}

export async function demImport({ browser, base, work, nativeDir, stats, pictures }) {
  const dir = path.join(work, 'dem');
  fs.mkdirSync(dir);
  const imported = [geoTiff(dir), srtmTile(dir), fgGmlZip(dir), asciiGrid(dir),
    ...otherRasters(dir)].map((input) => ({ input, files: [input] }));
  const hostile = hostileFiles(dir);
  const refused = [hostile.tile, hostile.over].map((files) => ({ input: files[0], files }));
  const native = {};
  for (const { input } of [...imported, ...refused]) {
    native[input] = nativeImport(nativeDir, dir, input);
  }
  for (const { input } of imported) {
    if (native[input].status !== 0) {
      throw new Error(`demconv ${input}: status ${native[input].status}\n` +
        native[input].notes.join('\n'));
    }
  }
  fs.writeFileSync(path.join(work, 'dem-look.txt'), 'frames 5\ntap Space\nframes 100000\n');

  const downloads = path.join(dir, 'downloads');
  fs.mkdirSync(downloads);
  const page = await openPage(browser, null, { width: 1360, height: 980 });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const asked = stats.requests.length;
  await page.goto(`${base}/?script=/work/dem-look.txt&args=${encodeURIComponent('/b')}`);
  await until(page, 'window.terrviewReport.frames >= 5', 'the first frames');
  const early = stats.requests.slice(asked).filter((q) => /\/gdal\/|dem_/.test(q.url));
  check('GDAL and the import core are not fetched before the first import', early.length === 0,
    early.map((q) => q.url).join(', '));

  const drop = (files) => dropFiles(page,
    files.map((name) => ({ name, bytes: fs.readFileSync(path.join(dir, name)) })));
  for (const [k, { input, files }] of imported.entries()) {
    const runs = (await report(page)).runs;
    await drop(files);
    await until(page, `window.terrviewReport.imports === ${k + 1} && ` +
      `window.terrviewReport.runs === ${runs + 1} && window.terrviewReport.frames >= 40`,
    `the flight over the imported ${input}`, 120);
    if (k === 0) {
      const r = await report(page);
      check('GDAL\'s files arrive with the first import, with a progress bar',
        r.importBytes > 30e6, `${r.importBytes} bytes`);
      if (pictures) {
        await page.evaluate(() => document.activeElement.blur());
        await page.screenshot({ path: path.join(pictures, 'web-dem.png') });
      }
      await page.click('#import-save');
    }
    const r = await stopRun(page);
    const name = input.replace(/\.[^.]*$/, '') + '.sem';
    const made = Buffer.from(r.files[name] || '', 'base64').toString('latin1');
    const same = made ? compare(made, native[input].map) : null;
    check(`${input} imported in the page gives demconv's mesh map: the same corners, ` +
      `${same ? (100 * same.share).toFixed(2) : 0} % of the heights equal in tenths, the same ` +
      'no-data cells', Boolean(same) && same.cells && same.corners && same.share >= 0.999 &&
      same.masks === 0, JSON.stringify(same));
    check(`... and demconv's notes (${native[input].notes.length})`,
      JSON.stringify(r.importNotes) === JSON.stringify(native[input].notes),
      `page ${JSON.stringify(r.importNotes)}, demconv ${JSON.stringify(native[input].notes)}`);
    if (k === 0) {
      const saved = path.join(downloads, name);
      for (let i = 0; i < 50 && !fs.existsSync(saved); ++i) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      check('the imported map is saved as the .sem demconv writes',
        fs.existsSync(saved) && fs.readFileSync(saved, 'latin1') === native[input].map);
    }
  }
  for (const { input, files } of refused) {
    const before = (await report(page)).refused;
    await drop(files);
    await until(page, `window.terrviewReport.refused === ${before + 1}`,
      `the refusal of ${input}`, 60);
    const r = await report(page);
    const message = native[input].notes.join('\n');
    check(`${files.join(' with ')} is refused in the page as demconv refuses it: ` +
      `"${message.slice(0, 60)}..."`, native[input].status === 1 && r.notice === message &&
      r.imports === imported.length, `page "${r.notice}", demconv ${native[input].status} ` +
      `"${message}"`);
    check('... and no word of the file it names reaches the page',
      !JSON.stringify(r).includes('swordfish'));
  }
  check('the imports raised no error in the page', page.errors.length === 0,
    page.errors.join('; '));
  await page.close();

  // ?map= naming an elevation model imports it as a dropped one is, and the
  // address's script flies over the result.
  const addressed = await openPage(browser,
    `${base}/?map=/work/dem/dem.tif&script=/work/dem-look.txt`);
  await until(addressed, 'window.terrviewReport.imports === 1 && ' +
    'window.terrviewReport.runs === 1 && window.terrviewReport.frames >= 40',
  'the flight over ?map=/work/dem/dem.tif', 120);
  const r = await stopRun(addressed);
  const made = Buffer.from(r.files['dem.sem'] || '', 'base64').toString('latin1');
  check('?map= naming an elevation model imports it and flies over demconv\'s mesh map',
    made === native['dem.tif'].map && r.args.includes('--script'), r.args.join(' '));
  check('... with no error in the page', addressed.errors.length === 0,
    addressed.errors.join('; '));
  await addressed.close();
}
