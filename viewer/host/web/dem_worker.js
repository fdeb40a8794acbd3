// The page's DEM import, in a worker of its own, so that the page stays
// responsive. GDAL (npm's gdal3.js, from gdal/ beside the page, without its
// own worker) opens, warps and resamples the elevation models, and the import
// core compiled for the page (dem_import.js, importer/web/page_module.cpp)
// says at every step what demconv would do: which inputs are read or refused,
// the DEM XML tiles, each raster's plan, the window, the warp's options, the
// mesh map file and what the import tells. This file only calls GDAL's
// functions and moves bytes between the two. Both are loaded on the first
// import, with progress.
//
// GDAL's files: /input/ holds the files given (inputs and the files beside
// them, by their names), /made/ the page's own VRTs and grids, /output/ the
// warped grid.
//
// Messages from the page: {files: [{name, bytes}], inputs: [names],
// request: {center: [lat, lon] | null, sizeKm | null, bounds: [w, s, e, n] |
// null, cells, resampling}, output: name}. To the page: {progress: [loaded,
// total]}, {stage}, then {done: {text, summary, notes}} or {error}.
'use strict';

let gdal = null; // GDAL's module (gdal3.js)
let core = null; // the import core's module
let loading = null;

// Reports the bytes of GDAL's files as they arrive: gdal3.js fetches its
// WebAssembly with fetch and its data with XMLHttpRequest.
function watchDownloads() {
  const files = {}; // url -> [loaded, total]
  const report = () => {
    let loaded = 0;
    let total = 0;
    for (const [l, t] of Object.values(files)) {
      loaded += l;
      total += t;
    }
    postMessage({ progress: [loaded, total] });
  };
  const fetchNow = self.fetch.bind(self);
  self.fetch = async (url, init) => {
    const response = await fetchNow(url, init);
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !/gdal3WebAssembly/.test(String(url))) {
      return response;
    }
    files[url] = [0, total];
    const reader = response.body.getReader();
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        files[url][0] += value.length;
        report();
        controller.enqueue(value);
      },
    });
    return new Response(body, { status: response.status, headers: response.headers });
  };
  const Request = self.XMLHttpRequest;
  self.XMLHttpRequest = class extends Request {
    open(method, url, ...rest) {
      this.addEventListener('progress', (e) => {
        files[url] = [e.loaded, e.lengthComputable ? e.total : e.loaded];
        report();
      });
      return super.open(method, url, ...rest);
    }
  };
}

function load() {
  if (!loading) {
    loading = (async () => {
      watchDownloads();
      importScripts('gdal/gdal3.js');
      self.onmessage = onMessage; // gdal3.js puts its own handler in place
      const Gdal = await self.initGdalJs({ path: new URL('gdal/', self.location.href).href,
        useWorker: false, logHandler: () => {}, errorHandler: () => {} });
      gdal = Gdal.Module;
      importScripts('dem_import.js');
      core = await self.createDemImport({ locateFile: (path) => path });
      gdal.FS.mkdir('/made');
      core.FS.mkdir('/inputs');
    })();
  }
  return loading;
}

// ---- calling C ------------------------------------------------------------

const encoder = new TextEncoder();

// A NUL-terminated string in a module's memory (to be freed).
function cString(module, text) {
  const bytes = encoder.encode(text);
  const p = module._malloc(bytes.length + 1);
  module.HEAPU8.set(bytes, p);
  module.HEAPU8[p + bytes.length] = 0;
  return p;
}

// A NULL-terminated list of strings in GDAL's memory, and its freeing.
function stringList(texts) {
  const pointers = texts.map((t) => cString(gdal, t));
  const list = gdal._malloc(4 * (pointers.length + 1));
  pointers.forEach((p, i) => { gdal.HEAPU32[(list >> 2) + i] = p; });
  gdal.HEAPU32[(list >> 2) + pointers.length] = 0;
  return { list, free: () => { pointers.forEach((p) => gdal._free(p)); gdal._free(list); } };
}

const G = (name, returns, types, args) => gdal.ccall(name, returns, types, args);

function gdalError() {
  const text = G('CPLGetLastErrorMsg', 'string', [], []);
  G('CPLErrorReset', null, [], []);
  return (text || 'unknown error').replace(/[\x00-\x1f]/g, ' ').slice(0, 300);
}

function doubles(module, p, n) {
  return Array.from(module.HEAPF64.subarray(p >> 3, (p >> 3) + n));
}

// ---- the import core's answers -------------------------------------------

const C = (name, returns, types, args) => core.ccall(name, returns, types, args);

// Ends the import with the core's refusal.
function refused() {
  throw new Error(core.UTF8ToString(core._DemError()));
}

// Numbers into the core's memory (to be freed).
function coreDoubles(values) {
  const p = core._malloc(8 * Math.max(values.length, 1));
  core.HEAPF64.set(values, p >> 3);
  return p;
}

// The failures of GDAL's part, told as demconv tells them.
const FAILED = { tiles: 0, join: 1, view: 2 };
function gdalFailed(what, name) {
  C('DemGdalFailed', null, ['number', 'string', 'string'], [what, name, gdalError()]);
  refused();
}

// ---- the inputs -------------------------------------------------------------

const GDAL_OF_RASTER = 0x02;

function openDataset(path, drivers) {
  const allowed = stringList(drivers);
  G('CPLErrorReset', null, [], []);
  const dataset = G('GDALOpenEx', 'number', ['string', 'number', 'number', 'number', 'number'],
    [path, GDAL_OF_RASTER, allowed.list, 0, 0]);
  allowed.free();
  return dataset;
}

function info(dataset) {
  const options = stringList(['-json']);
  const made = G('GDALInfoOptionsNew', 'number', ['number', 'number'], [options.list, 0]);
  const text = G('GDALInfo', 'string', ['number', 'number'], [dataset, made]);
  G('GDALInfoOptionsFree', null, ['number'], [made]);
  options.free();
  return JSON.parse(text);
}

function geoTransform(dataset) {
  const p = gdal._malloc(48);
  const status = G('GDALGetGeoTransform', 'number', ['number', 'number'], [dataset, p]);
  const t = doubles(gdal, p, 6);
  gdal._free(p);
  return status === 0 ? t : null;
}

let made = 0; // files in /made/, for their names

// The files given, into GDAL's files, and their first bytes and sizes to the
// core, which tells by them what each input is and checks the files beside.
function addFiles(files) {
  for (const f of files) {
    const bytes = new Uint8Array(f.bytes);
    gdal.FS.writeFile('/input/' + f.name, bytes);
    const start = bytes.subarray(0, 1 << 20);
    const p = core._malloc(Math.max(start.length, 1));
    core.HEAPU8.set(start, p);
    C('DemAddFile', null, ['string', 'number', 'number', 'number'],
      [f.name, p, start.length, bytes.length]);
    core._free(p);
  }
}

// The datasets of the DEM XML tiles the core read of the last input: each
// tile its tuples as a raw file, under the core's VRTs of the rectangles they
// fill and of the tile's whole grid; the tiles of each group the core names
// joined into one (GDALBuildVRT).
function tileSources() {
  const groups = C('DemTileGroups', 'string', [], []).trim().split('\n')
    .map((line) => line.split(' ').map(Number));
  const numbers = core._malloc(56);
  const out = [];
  for (const group of groups) {
    const datasets = [];
    for (const i of group) {
      core._DemTileInfo(i, numbers);
      const tuples = doubles(core, numbers, 7)[6];
      const heights = core._DemTileHeights(i);
      const raw = `/made/tile-${++made}.raw`;
      gdal.FS.writeFile(raw, core.HEAPU8.subarray(heights, heights + 8 * tuples));
      const prefix = raw.replace(/raw$/, '');
      for (let k = 0; k < core._DemTilePieceCount(i); ++k) {
        gdal.FS.writeFile(prefix + k + '.vrt',
          C('DemTilePieceVrt', 'string', ['number', 'number', 'string'], [i, k, raw]));
      }
      const vrt = prefix + 'vrt';
      gdal.FS.writeFile(vrt, C('DemTileVrt', 'string', ['number', 'string'], [i, prefix]));
      const dataset = openDataset(vrt, ['VRT']);
      if (!dataset) {
        core._free(numbers);
        gdalFailed(FAILED.tiles, core.UTF8ToString(core._DemTileName(i)));
      }
      datasets.push(dataset);
    }
    const name = core.UTF8ToString(core._DemTileName(group[0]));
    let dataset = datasets[0];
    if (datasets.length > 1) {
      const list = gdal._malloc(4 * datasets.length);
      datasets.forEach((d, k) => { gdal.HEAPU32[(list >> 2) + k] = d; });
      G('CPLErrorReset', null, [], []);
      dataset = G('GDALBuildVRT', 'number',
        ['string', 'number', 'number', 'number', 'number', 'number'],
        ['', datasets.length, list, 0, 0, 0]);
      gdal._free(list);
      if (!dataset) {
        core._free(numbers);
        gdalFailed(FAILED.join, name);
      }
    }
    out.push({ name, path: '', dataset, tiles: datasets.length > 1 ? datasets : [] });
  }
  core._free(numbers);
  return out;
}

// Opens one input as demconv does, with the core's checks; its sources.
function openInput(name, bytes, drivers) {
  const kind = C('DemKindOf', 'number', ['string'], [name]);
  if (kind < 0) {
    refused();
  }
  if (kind > 0) {
    // A ZIP archive or DEM XML document: read by the core.
    const corePath = '/inputs/' + name;
    core.FS.writeFile(corePath, bytes);
    const added = C('DemReadTiles', 'number', ['string', 'string', 'number'],
      [corePath, name, kind === 1 ? 1 : 0]);
    core.FS.unlink(corePath);
    if (added < 0) {
      refused();
    }
    if (added > 0) {
      return tileSources();
    }
    // An XML document of another kind: GDAL's, as a raster.
  }
  if (C('DemCheckBeside', 'number', ['string'], [name]) < 0) {
    refused();
  }
  const path = '/input/' + name;
  const dataset = openDataset(path, drivers);
  const size = (f) => (dataset ? G(f, 'number', ['number'], [dataset]) : 0);
  const driver = dataset ? G('GDALGetDriverShortName', 'string', ['number'],
    [G('GDALGetDatasetDriver', 'number', ['number'], [dataset])]) : '';
  if (C('DemRasterOpened', 'number', ['string', 'number', 'number', 'number', 'string'],
    [name, dataset ? 1 : 0, size('GDALGetRasterXSize'), size('GDALGetRasterYSize'),
      driver]) < 0) {
    if (dataset) {
      G('GDALClose', null, ['number'], [dataset]);
    }
    refused();
  }
  return [{ name, path, dataset, tiles: [] }];
}

const warpInput = (s) => s.view || s.dataset;

// A source made ready as the core plans it: as it is, or through the
// core's VRT of band 1 in metres in the system it is warped from.
function prepareSource(source) {
  const about = info(source.dataset);
  const bands = about.bands || [];
  const band = bands[0] || {};
  const t = geoTransform(source.dataset);
  const has = (v) => (v !== undefined ? 1 : 0);
  const facts = [about.size[0], about.size[1], bands.length, t ? 1 : 0,
    ...(t || [0, 1, 0, 0, 0, -1]),
    has(band.scale), band.scale ?? 1, has(band.offset), band.offset ?? 0,
    has(band.noDataValue), Number(band.noDataValue ?? 0)];
  const p = coreDoubles(facts);
  const wkt = G('GDALGetProjectionRef', 'string', ['number'], [source.dataset]) || '';
  const plan = C('DemPlanSource', 'number', ['string', 'string', 'number', 'string', 'string'],
    [source.name, source.path, p, wkt, band.unit || '']);
  core._free(p);
  if (plan < 0) {
    refused();
  }
  if (plan === 1) {
    const path = `/made/view-${++made}.vrt`;
    gdal.FS.writeFile(path, core.UTF8ToString(core._DemText()));
    source.view = openDataset(path, ['VRT']);
    if (!source.view) {
      gdalFailed(FAILED.view, source.name);
    }
  }
}

// Each source's extent in the geographic system, as GDAL suggests the warp
// into it, to the core.
function addExtents(sources, geographic) {
  for (const source of sources) {
    const options = stringList(['DST_SRS=' + geographic]);
    G('CPLErrorReset', null, [], []);
    const transformer = G('GDALCreateGenImgProjTransformer2', 'number',
      ['number', 'number', 'number'], [warpInput(source), 0, options.list]);
    options.free();
    let status = -1;
    const p = gdal._malloc(64);
    if (transformer) {
      // The transformer's own function: its record begins with the
      // signature, the class name and the function.
      const transform = gdal.HEAP32[(transformer + 8) >> 2];
      status = G('GDALSuggestedWarpOutput', 'number',
        ['number', 'number', 'number', 'number', 'number', 'number'],
        [warpInput(source), transform, transformer, p, p + 48, p + 52]);
      G('GDALDestroyGenImgProjTransformer', null, ['number'], [transformer]);
    }
    const t = doubles(gdal, p, 6);
    const columns = gdal.HEAP32[(p + 48) >> 2];
    const rows = gdal.HEAP32[(p + 52) >> 2];
    gdal._free(p);
    if (status !== 0) {
      C('DemUnprojectable', null, ['string', 'string'], [source.name, gdalError()]);
      refused();
    }
    const tp = coreDoubles(t);
    core._DemAddExtent(tp, columns, rows);
    core._free(tp);
  }
}

// Every source warped onto the window's grid in one GDALWarp with the
// core's options; the grid's bytes.
function warp(sources, resampling) {
  const words = C('DemWarpOptions', 'string', ['string'], [resampling]).trim().split('\n');
  const options = stringList(words);
  const warpOptions = G('GDALWarpAppOptionsNew', 'number', ['number', 'number'],
    [options.list, 0]);
  options.free();
  const list = gdal._malloc(4 * sources.length);
  sources.forEach((s, i) => { gdal.HEAPU32[(list >> 2) + i] = warpInput(s); });
  const error = gdal._malloc(4);
  G('CPLErrorReset', null, [], []);
  const output = '/output/grid.raw';
  const grid = G('GDALWarp', 'number', ['string', 'number', 'number', 'number', 'number',
    'number'], [output, 0, sources.length, list, warpOptions, error]);
  G('GDALWarpAppOptionsFree', null, ['number'], [warpOptions]);
  gdal._free(list);
  gdal._free(error);
  if (!grid) {
    C('DemWarpFailed', null, ['string'], [gdalError()]);
    refused();
  }
  G('GDALClose', null, ['number'], [grid]);
  return gdal.FS.readFile(output);
}

function emptyFolder(module, folder) {
  for (const name of module.FS.readdir(folder)) {
    if (name !== '.' && name !== '..') {
      module.FS.unlink(folder + '/' + name);
    }
  }
}

function closeAll(sources) {
  for (const s of sources) {
    if (s.view) {
      G('GDALClose', null, ['number'], [s.view]);
    }
    G('GDALClose', null, ['number'], [s.dataset]);
    for (const tile of s.tiles) {
      G('GDALClose', null, ['number'], [tile]);
    }
  }
  for (const folder of ['/input', '/made', '/output']) {
    emptyFolder(gdal, folder);
  }
  emptyFolder(core, '/inputs');
}

async function importDem({ files, inputs, request, output }) {
  await load();
  const drivers = core.UTF8ToString(core._DemAllowedDrivers()).trim().split('\n');
  core._DemReset();
  const sources = [];
  try {
    addFiles(files);
    for (const name of inputs) {
      const f = files.find((g) => g.name === name);
      const opened = openInput(name, new Uint8Array(f.bytes), drivers);
      sources.push(...opened);
      for (const s of opened) {
        prepareSource(s);
      }
    }
    const first = G('GDALGetProjectionRef', 'string', ['number'], [warpInput(sources[0])]) || '';
    const geographic = C('DemGeographic', 'string', ['string', 'string'],
      [sources[0].name, first]);
    if (!geographic) {
      refused();
    }
    addExtents(sources, geographic);
    const r = coreDoubles([request.center ? 1 : 0, ...(request.center || [0, 0]),
      request.sizeKm ? 1 : 0, request.sizeKm || 0, request.bounds ? 1 : 0,
      ...(request.bounds || [0, 0, 0, 0])]);
    const w = core._malloc(32);
    const chosen = core._DemChooseWindow(r, request.cells, w);
    core._free(r);
    core._free(w);
    if (chosen !== 0) {
      refused();
    }
    postMessage({ stage: 'warping' });
    const grid = warp(sources, request.resampling);
    const gp = core._malloc(grid.length);
    core.HEAPU8.set(grid, gp);
    const meshMap = C('DemMeshMap', 'number', ['number', 'number', 'string'],
      [gp, grid.length, output]);
    core._free(gp);
    if (meshMap !== 0) {
      refused();
    }
    const lines = (p) => core.UTF8ToString(p).split('\n').filter((l) => l !== '');
    return {
      text: core.UTF8ToString(core._DemText(), core._DemTextLength()),
      summary: lines(core._DemSummary()),
      notes: lines(core._DemNotes()),
    };
  } finally {
    closeAll(sources);
  }
}

async function onMessage(event) {
  try {
    const done = await importDem(event.data);
    postMessage({ done });
  } catch (e) {
    postMessage({ error: String(e && e.message ? e.message : e) });
  }
}
self.onmessage = onMessage;
