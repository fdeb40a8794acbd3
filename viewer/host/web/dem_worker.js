// The page's DEM import, in a worker of its own, so that the page stays
// responsive: GDAL (npm's gdal3.js, from gdal/ beside the page, without its
// own worker) opens, warps and resamples the elevation models as demconv's
// GDAL adapter does, and the import core compiled for the page (dem_import.js)
// reads FG-GML DEM XML files and ZIP archives, chooses the window and writes
// the mesh map file. Both are loaded on the first import, with progress.
//
// Messages from the page: {files: [{name, bytes}], inputs: [names],
// request: {center: [lat, lon] | null, sizeKm | null, bounds: [w, s, e, n] |
// null, cells, resampling}}. To the page: {progress: [loaded, total]},
// {note}, then {done: {text, summary, window, counts}} or {error}.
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

// ---- the inputs, as demconv opens them --------------------------------------

const GDAL_OF_RASTER = 0x02;

function openRaster(path, drivers) {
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

const xml = (text) => String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;')
  .replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// The first GEOGCS node of a WKT1 text: the geographic system a projected or
// compound one is based on, or the system itself.
function geographicOf(wkt) {
  const at = wkt.indexOf('GEOGCS[');
  if (at < 0) {
    return null;
  }
  let depth = 0;
  for (let i = at + 6; i < wkt.length; ++i) {
    if (wkt[i] === '[') {
      depth += 1;
    } else if (wkt[i] === ']' && --depth === 0) {
      return wkt.slice(at, i + 1);
    }
  }
  return null;
}

// The horizontal part of a compound system (WKT1 COMPD_CS), or the system.
function horizontalOf(wkt) {
  if (!wkt.startsWith('COMPD_CS[')) {
    return wkt;
  }
  for (const node of ['PROJCS[', 'GEOGCS[']) {
    const at = wkt.indexOf(node);
    if (at >= 0) {
      let depth = 0;
      for (let i = at + node.length - 1; i < wkt.length; ++i) {
        if (wkt[i] === '[') {
          depth += 1;
        } else if (wkt[i] === ']' && --depth === 0) {
          return wkt.slice(at, i + 1);
        }
      }
    }
  }
  return wkt;
}

let vrtCount = 0;

// A source made ready for the warp as demconv's PrepareSource makes it: band
// 1 in metres in its horizontal coordinate system, through a VRT of our own
// where the file's values or system differ.
function prepareSource(source, notes) {
  const about = info(source.dataset);
  if (!about.bands || about.bands.length < 1) {
    throw new Error(source.name + ': holds no raster band');
  }
  const t = geoTransform(source.dataset);
  if (!t) {
    throw new Error(source.name + ': has no georeferencing; give it a world file or place it ' +
      'with gdal_translate -a_ullr');
  }
  const own = G('GDALGetProjectionRef', 'string', ['number'], [source.dataset]) || '';
  let crs = own;
  let replaced = false;
  if (own === '') {
    const [columns, rows] = about.size;
    const x2 = t[0] + t[1] * columns;
    const y2 = t[3] + t[5] * rows;
    const degrees = t[2] === 0 && t[4] === 0 && Math.min(t[0], x2) >= -180 &&
      Math.max(t[0], x2) <= 360 && Math.min(t[3], y2) >= -90 && Math.max(t[3], y2) <= 90;
    if (!degrees) {
      throw new Error(source.name + ': has no coordinate system; give it one (gdal_translate ' +
        '-a_srs) or its .prj file');
    }
    notes.push('note: ' + source.name + ' has no coordinate system; its coordinates look like ' +
      'degrees, so they are taken as WGS 84 latitude and longitude');
    crs = 'EPSG:4326';
    replaced = true;
  } else if (own.startsWith('COMPD_CS[')) {
    crs = horizontalOf(own);
    replaced = true;
  }
  const band = about.bands[0];
  const scale = band.scale !== undefined ? band.scale : 1;
  const offset = band.offset !== undefined ? band.offset : 0;
  let metres = core.ccall('DemMetresPerUnit', 'number', ['string'], [band.unit || '']);
  if (metres < 0) {
    notes.push('note: ' + source.name + ': the heights\' unit "' + band.unit + '" is none ' +
      'demconv knows (metre, foot, US survey foot): taken as metres');
    metres = 1;
  }
  source.wkt = crs;
  if (!replaced && scale === 1 && offset === 0 && metres === 1 && about.bands.length === 1) {
    return;
  }
  const [columns, rows] = about.size;
  const noData = band.noDataValue !== undefined ? `<NODATA>${band.noDataValue}</NODATA>` : '';
  const path = `/input/.view-${++vrtCount}.vrt`;
  gdal.FS.writeFile(path, `<VRTDataset rasterXSize="${columns}" rasterYSize="${rows}">
<SRS dataAxisToSRSAxisMapping="${crs === 'EPSG:4326' ? '2,1' : '1,2'}">${xml(crs)}</SRS>
<GeoTransform>${t.join(', ')}</GeoTransform>
<VRTRasterBand dataType="Float64" band="1"><NoDataValue>nan</NoDataValue>
<ComplexSource><SourceFilename relativeToVRT="0">${xml(source.path)}</SourceFilename>
<SourceBand>1</SourceBand><SrcRect xOff="0" yOff="0" xSize="${columns}" ySize="${rows}"/>
<DstRect xOff="0" yOff="0" xSize="${columns}" ySize="${rows}"/>
<ScaleOffset>${offset * metres}</ScaleOffset><ScaleRatio>${scale * metres}</ScaleRatio>${noData}
</ComplexSource></VRTRasterBand></VRTDataset>`);
  source.view = openRaster(path, ['VRT']);
  if (!source.view) {
    throw new Error(source.name + ': cannot be read in metres: ' + gdalError());
  }
}

// The DEM XML tiles the core read, as GDAL datasets: raw Float64 grids under
// VRTs of our own, in the tile's geographic system; tiles of one input that
// share a system and a cell size joined into one (GDALBuildVRT), as demconv
// joins them.
let tileCount = 0;
function tileSources(first, count) {
  const out = [];
  const numbers = core._malloc(48);
  const tiles = [];
  for (let i = first; i < first + count; ++i) {
    core._DemTileInfo(i, numbers);
    const [columns, rows, south, west, north, east] = doubles(core, numbers, 6);
    const crs = core.UTF8ToString(core._DemTileCrs(i));
    const name = core.UTF8ToString(core._DemTileName(i));
    const heights = core.HEAPU8.slice(core._DemTileHeights(i), core._DemTileHeights(i) +
      8 * columns * rows);
    const raw = `/input/.tile-${++tileCount}.raw`;
    gdal.FS.writeFile(raw, heights);
    const t = [west, (east - west) / columns, 0, north, 0, -(north - south) / rows];
    const vrt = raw.replace(/raw$/, 'vrt');
    gdal.FS.writeFile(vrt, `<VRTDataset rasterXSize="${columns}" rasterYSize="${rows}">
<SRS dataAxisToSRSAxisMapping="2,1">${xml(crs)}</SRS><GeoTransform>${t.join(', ')}</GeoTransform>
<VRTRasterBand dataType="Float64" band="1" subClass="VRTRawRasterBand">
<NoDataValue>${core._DemNoData()}</NoDataValue>
<SourceFilename relativeToVRT="0">${raw}</SourceFilename><ImageOffset>0</ImageOffset>
<PixelOffset>8</PixelOffset><LineOffset>${8 * columns}</LineOffset><ByteOrder>LSB</ByteOrder>
</VRTRasterBand></VRTDataset>`);
    const dataset = openRaster(vrt, ['VRT']);
    if (!dataset) {
      throw new Error(name + ': cannot hold the DEM in memory: ' + gdalError());
    }
    tiles.push({ name, crs, dataset, t });
  }
  core._free(numbers);
  const taken = tiles.map(() => false);
  for (let i = 0; i < tiles.length; ++i) {
    if (taken[i]) {
      continue;
    }
    const a = tiles[i].t;
    const group = [];
    for (let j = i; j < tiles.length; ++j) {
      const b = tiles[j].t;
      if (!taken[j] && Math.abs(a[1] - b[1]) <= 1e-9 * Math.abs(a[1]) &&
          Math.abs(a[5] - b[5]) <= 1e-9 * Math.abs(a[5]) && tiles[j].crs === tiles[i].crs) {
        taken[j] = true;
        group.push(tiles[j].dataset);
      }
    }
    let dataset = tiles[i].dataset;
    if (group.length > 1) {
      const list = gdal._malloc(4 * group.length);
      group.forEach((d, k) => { gdal.HEAPU32[(list >> 2) + k] = d; });
      G('CPLErrorReset', null, [], []);
      dataset = G('GDALBuildVRT', 'number',
        ['string', 'number', 'number', 'number', 'number', 'number'],
        ['', group.length, list, 0, 0, 0]);
      gdal._free(list);
      if (!dataset) {
        throw new Error(tiles[i].name + ': its DEM XML tiles cannot be joined: ' + gdalError());
      }
    }
    out.push({ name: tiles[i].name, dataset, path: null });
  }
  return out;
}

const isZip = (b) => b.length >= 4 && b[0] === 0x50 && b[1] === 0x4b &&
  ((b[2] === 3 && b[3] === 4) || (b[2] === 5 && b[3] === 6));

// Opens one input as demconv's OpenInput does; returns its sources.
function openInput(name, bytes, names, drivers) {
  const path = '/input/' + name;
  gdal.FS.writeFile(path, bytes);
  const start = bytes.subarray(0, 512);
  const startPointer = core._malloc(start.length);
  core.HEAPU8.set(start, startPointer);
  const looksXml = core._DemLooksLikeXml(startPointer, start.length) === 1;
  core._free(startPointer);
  const zip = isZip(bytes);
  if (zip || (looksXml && bytes.length <= core.ccall('DemLimit', 'number', ['string'],
    ['MaxDemXmlBytes']))) {
    const corePath = '/' + name;
    core.FS.writeFile(corePath, bytes);
    const first = core._DemTileCount();
    const added = core.ccall('DemReadTiles', 'number', ['string', 'string', 'number'],
      [corePath, name, zip ? 1 : 0]);
    core.FS.unlink(corePath);
    if (added < 0) {
      throw new Error(core.UTF8ToString(core._DemError()));
    }
    if (added > 0 || zip) {
      names.push(name + (zip ? ` (ZIP archive, ${added} DEM XML tile${added === 1 ? '' : 's'})`
        : ' (FG-GML DEM XML)'));
      return tileSources(first, added);
    }
  }
  const dataset = openRaster(path, drivers);
  if (!dataset) {
    if (new TextDecoder('latin1').decode(start).includes('<VRTDataset')) {
      throw new Error(name + ': is a GDAL VRT, which can name any file or address: demconv ' +
        'does not read VRTs; give the files it names as inputs, or make it a GeoTIFF ' +
        '(gdal_translate)');
    }
    throw new Error(name + ': neither a raster of the formats demconv reads nor a DEM XML file');
  }
  const columns = G('GDALGetRasterXSize', 'number', ['number'], [dataset]);
  const rows = G('GDALGetRasterYSize', 'number', ['number'], [dataset]);
  const pixels = columns * rows;
  const most = core.ccall('DemLimit', 'number', ['string'], ['MaxRasterPixels']);
  const perByte = core.ccall('DemLimit', 'number', ['string'], ['RasterPixelsPerByte']);
  if (pixels > most && (pixels - most) / perByte > bytes.length) {
    G('GDALClose', null, ['number'], [dataset]);
    throw new Error(`${name}: claims ${columns} x ${rows} pixels, more than a file of its size ` +
      'holds');
  }
  const driver = G('GDALGetDriverShortName', 'string', ['number'],
    [G('GDALGetDatasetDriver', 'number', ['number'], [dataset])]);
  names.push(`${name} (${driver})`);
  return [{ name, dataset, path }];
}

const warpInput = (s) => s.view || s.dataset;

// The data's extent in the first source's geographic system, per source, as
// demconv's SourcesExtent finds it (GDALSuggestedWarpOutput).
function extents(sources, geographic) {
  const out = [];
  for (const source of sources) {
    const options = stringList(['DST_SRS=' + geographic]);
    G('CPLErrorReset', null, [], []);
    const transformer = G('GDALCreateGenImgProjTransformer2', 'number',
      ['number', 'number', 'number'], [warpInput(source), 0, options.list]);
    options.free();
    if (!transformer) {
      throw new Error(source.name + ': cannot be brought into latitude and longitude (' +
        gdalError() + '); give it a coordinate system PROJ knows (gdal_translate -a_srs)');
    }
    // The transformer's own function: its record begins with the signature,
    // the class name and the function.
    const transform = gdal.HEAP32[(transformer + 8) >> 2];
    const p = gdal._malloc(64);
    const status = G('GDALSuggestedWarpOutput', 'number',
      ['number', 'number', 'number', 'number', 'number', 'number'],
      [warpInput(source), transform, transformer, p, p + 48, p + 52]);
    const t = doubles(gdal, p, 6);
    const columns = gdal.HEAP32[(p + 48) >> 2];
    const rows = gdal.HEAP32[(p + 52) >> 2];
    gdal._free(p);
    G('GDALDestroyGenImgProjTransformer', null, ['number'], [transformer]);
    if (status !== 0) {
      throw new Error(source.name + ': cannot be brought into latitude and longitude (' +
        gdalError() + ')');
    }
    out.push([t[3] + t[5] * rows, t[0], t[3], t[0] + t[1] * columns, t[1], -t[5]]);
  }
  return out;
}

// Every source warped onto the window's grid in one GDALWarp, as demconv
// warps: geographic, cells x cells, Float64, no data (NaN) where no source
// reaches, later sources over earlier ones, demconv's resampling.
function warp(sources, geographic, window, cells, resampling) {
  const [south, west, north, east] = window;
  const options = stringList(['-of', 'ENVI', '-ot', 'Float64', '-t_srs', geographic,
    '-te', String(west), String(south), String(east), String(north),
    '-ts', String(cells), String(cells), '-r', resampling,
    '-dstnodata', 'nan', '-wo', 'INIT_DEST=NO_DATA']);
  const made = G('GDALWarpAppOptionsNew', 'number', ['number', 'number'], [options.list, 0]);
  options.free();
  const list = gdal._malloc(4 * sources.length);
  sources.forEach((s, i) => { gdal.HEAPU32[(list >> 2) + i] = warpInput(s); });
  const error = gdal._malloc(4);
  G('CPLErrorReset', null, [], []);
  const output = '/output/grid.raw';
  const grid = G('GDALWarp', 'number', ['string', 'number', 'number', 'number', 'number',
    'number'], [output, 0, sources.length, list, made, error]);
  G('GDALWarpAppOptionsFree', null, ['number'], [made]);
  gdal._free(list);
  gdal._free(error);
  if (!grid) {
    throw new Error('the warp failed: ' + gdalError());
  }
  G('GDALClose', null, ['number'], [grid]);
  const bytes = gdal.FS.readFile(output);
  for (const name of gdal.FS.readdir('/output')) {
    if (name !== '.' && name !== '..') {
      gdal.FS.unlink('/output/' + name);
    }
  }
  return bytes;
}

function closeAll(sources) {
  for (const s of sources) {
    if (s.view) {
      G('GDALClose', null, ['number'], [s.view]);
    }
    G('GDALClose', null, ['number'], [s.dataset]);
  }
  for (const name of gdal.FS.readdir('/input')) {
    if (name !== '.' && name !== '..') {
      gdal.FS.unlink('/input/' + name);
    }
  }
}

function angleText(degrees, positive, negative) {
  const tenths = Math.round(Math.abs(degrees) * 36000);
  return `${Math.floor(tenths / 36000)}°${String(Math.floor(tenths / 600) % 60).padStart(2, '0')}'` +
    `${String(Math.floor(tenths / 10) % 60).padStart(2, '0')}.${tenths % 10}" ` +
    (degrees < 0 ? negative : positive);
}

function cornerText(lat, lon) {
  let east = lon % 360;
  east = east > 180 ? east - 360 : east < -180 ? east + 360 : east;
  return angleText(lat, 'N', 'S') + ' ' + angleText(east, 'E', 'W');
}

async function importDem({ files, inputs, request }) {
  await load();
  const notes = [];
  const names = [];
  const drivers = core.UTF8ToString(core._DemAllowedDrivers()).trim().split('\n');
  core._DemReset();
  const sources = [];
  try {
    for (const f of files) {
      if (!inputs.includes(f.name)) {
        gdal.FS.writeFile('/input/' + f.name, new Uint8Array(f.bytes)); // a file beside one
      }
    }
    for (const name of inputs) {
      const f = files.find((g) => g.name === name);
      const opened = openInput(name, new Uint8Array(f.bytes), names, drivers);
      sources.push(...opened);
      for (const s of opened) {
        prepareSource(s, notes);
      }
    }
    const first = G('GDALGetProjectionRef', 'string', ['number'], [warpInput(sources[0])]) ||
      sources[0].wkt;
    let geographic = geographicOf(first);
    if (!geographic) {
      // A view's system as given (EPSG:4326 for a raster placed by degrees).
      const srs = G('OSRNewSpatialReference', 'number', ['number'], [0]);
      G('OSRSetFromUserInput', 'number', ['number', 'string'], [srs, sources[0].wkt]);
      const out = gdal._malloc(4);
      G('OSRExportToWkt', 'number', ['number', 'number'], [srs, out]);
      geographic = geographicOf(gdal.UTF8ToString(gdal.HEAP32[out >> 2]));
      gdal._free(out);
      G('OSRDestroySpatialReference', null, ['number'], [srs]);
    }
    if (!geographic) {
      throw new Error(sources[0].name + ': its coordinate system has no latitude and longitude');
    }
    const boxes = extents(sources, geographic);
    const cells = request.cells;
    const r = [request.center ? 1 : 0, ...(request.center || [0, 0]),
      request.sizeKm ? 1 : 0, request.sizeKm || 0, request.bounds ? 1 : 0,
      ...(request.bounds || [0, 0, 0, 0])];
    const rp = core._malloc(8 * r.length);
    core.HEAPF64.set(r, rp >> 3);
    const ep = core._malloc(8 * 6 * boxes.length);
    core.HEAPF64.set(boxes.flat(), ep >> 3);
    const wp = core._malloc(48);
    const chosen = core._DemChooseWindow(rp, ep, boxes.length, cells, wp);
    const window = doubles(core, wp, 6);
    core._free(rp);
    core._free(ep);
    core._free(wp);
    if (chosen !== 0) {
      throw new Error(core.UTF8ToString(core._DemError()));
    }
    const [south, west, north, east, cellLon, cellLat] = window;
    const acrossEW = (east - west) / cellLon;
    const acrossNS = (north - south) / cellLat;
    if (acrossEW < cells || acrossNS < cells) {
      const fewer = acrossEW < cells && acrossNS < cells ? `${cells} x ${cells}`
        : `${cells} ${acrossEW < cells ? 'from west to east' : 'from north to south'}`;
      notes.push(`note: the window holds about ${acrossEW.toFixed(0)} x ${acrossNS.toFixed(0)} ` +
        `source cells, fewer than ${fewer}: they are upsampled`);
    }
    postMessage({ stage: 'warping' });
    const grid = warp(sources, geographic, window, cells, request.resampling);
    const gp = core._malloc(grid.length);
    core.HEAPU8.set(grid, gp);
    const wq = core._malloc(32);
    core.HEAPF64.set(window.slice(0, 4), wq >> 3);
    const cp = core._malloc(32);
    const made = core._DemMeshMap(gp, grid.length, cells, wq, cp);
    const [noData, clamped, lowest, highest] = doubles(core, cp, 4);
    core._free(gp);
    core._free(wq);
    core._free(cp);
    if (made !== 0) {
      throw new Error(core.UTF8ToString(core._DemError()));
    }
    const text = core.UTF8ToString(core._DemText(), core._DemTextLength());
    if (clamped > 0) {
      notes.push(`warning: ${clamped} cells lie outside the heights a mesh map holds (-99.9 m ` +
        'to 9999.9 m) and were clamped to them');
    }
    const middle = (south + north) / 2;
    const metresPerDegree = 3600 * 30.864197530864196;
    const summary = [
      ...names.map((n, i) => (i === 0 ? 'source:   ' : '          ') + n),
      `window:   ${cornerText(south, west)} (south-west) to ${cornerText(north, east)} ` +
        '(north-east)',
      `cells:    ${cells} x ${cells}`,
      `spacing:  ${((north - south) * metresPerDegree / cells).toFixed(1)} m north-south, ` +
        `${((east - west) * metresPerDegree * Math.cos(middle * Math.PI / 180) / cells)
          .toFixed(1)} m east-west`,
      `heights:  ${lowest.toFixed(1)} m to ${highest.toFixed(1)} m`,
      `no data:  ${noData} cells`,
      `clamped:  ${clamped} cells`,
    ];
    return { text, summary, notes, window: window.slice(0, 4) };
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
