// Elevation models for the page's import, made from the project's fixtures:
// the Jacksboro sample DEM (the raw grid inside data/jacksboro.pmb, 403 x 344
// points of 3", row 0 the north edge) as a GeoTIFF (through the native
// gdal_translate) and as the SRTM tile N36W085.hgt it lies in, two FG-GML DEM
// XML tiles side by side in a ZIP archive; the paths the import takes for
// other rasters (an ASCII grid without a coordinate system, a compound
// system, a band's scale and offset, a band in feet, several bands); and two
// hostile files.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const columns = 403;
const rows = 344;
const west = -84.41375;
const south = 36.44625;
const cell = 1 / 1200;

function run(program, args, cwd) {
  const done = spawnSync(program, args, { cwd, encoding: 'utf8' });
  if (done.status !== 0) {
    throw new Error(`${program} ${args.join(' ')}: status ${done.status}\n${done.stderr}`);
  }
}

function jacksboro() {
  const pmb = fs.readFileSync(path.join(root, 'data/jacksboro.pmb'));
  const heights = new Int16Array(columns * rows);
  for (let i = 0; i < heights.length; ++i) {
    heights[i] = pmb.readInt16LE(90 + 2 * i);
  }
  return heights;
}

// dem.tif: the grid as a GeoTIFF in WGS 84.
export function geoTiff(dir) {
  const raw = Buffer.from(jacksboro().buffer);
  fs.writeFileSync(path.join(dir, 'grid.bil'), raw);
  const north = south + rows * cell;
  fs.writeFileSync(path.join(dir, 'grid.hdr'), [`NROWS ${rows}`, `NCOLS ${columns}`, 'NBANDS 1',
    'NBITS 16', 'PIXELTYPE SIGNEDINT', 'BYTEORDER I', 'LAYOUT BIL',
    `ULXMAP ${west + cell / 2}`, `ULYMAP ${north - cell / 2}`, `XDIM ${cell}`, `YDIM ${cell}`,
    'NODATA -32768'].join('\n') + '\n');
  run('gdal_translate', ['-q', '-of', 'GTiff', '-a_srs', 'EPSG:4326', 'grid.bil', 'dem.tif'], dir);
  return 'dem.tif';
}

// N36W085.hgt: 1201 x 1201 points of 3" from 37 N, 85 W, big-endian, the
// grid at its place and voids elsewhere.
export function srtmTile(dir) {
  const heights = jacksboro();
  const tile = Buffer.alloc(1201 * 1201 * 2);
  for (let i = 0; i < 1201 * 1201; ++i) {
    tile.writeInt16BE(-32768, 2 * i);
  }
  const firstRow = Math.round((37 - (south + rows * cell - cell / 2)) * 1200);
  const firstColumn = Math.round((west + cell / 2 + 85) * 1200);
  for (let r = 0; r < rows; ++r) {
    for (let c = 0; c < columns; ++c) {
      tile.writeInt16BE(heights[r * columns + c], 2 * ((firstRow + r) * 1201 + firstColumn + c));
    }
  }
  fs.writeFileSync(path.join(dir, 'N36W085.hgt'), tile);
  return 'N36W085.hgt';
}

// An FG-GML DEM XML tile of DEM5A's shape: 225 x 150 points of 0.2".
function demXml(tileSouth, tileWest, height) {
  const cellDeg = 0.2 / 3600;
  const n = 225;
  const m = 150;
  const lines = [];
  for (let y = 0; y < m; ++y) {
    for (let x = 0; x < n; ++x) {
      const h = height(x, y);
      lines.push(h === null ? 'データなし,-9999.' : `地表面,${h.toFixed(2)}`);
    }
  }
  return `<?xml version="1.0" encoding="UTF-8"?>
<Dataset xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:xlink="http://www.w3.org/1999/xlink" gml:id="Dataset1">
<gml:description>基盤地図情報メタデータ ID=fmdid:15-3101</gml:description>
<DEM gml:id="DEM001">
<type>5mメッシュ（標高）</type>
<coverage gml:id="DEM001-3">
<gml:boundedBy>
<gml:Envelope srsName="fguuid:jgd2011.bl">
<gml:lowerCorner>${tileSouth.toFixed(9)} ${tileWest.toFixed(9)}</gml:lowerCorner>
<gml:upperCorner>${(tileSouth + m * cellDeg).toFixed(9)} ${(tileWest + n * cellDeg).toFixed(9)}</gml:upperCorner>
</gml:Envelope>
</gml:boundedBy>
<gml:gridDomain>
<gml:Grid gml:id="DEM001-4" dimension="2">
<gml:limits><gml:GridEnvelope><gml:low>0 0</gml:low><gml:high>${n - 1} ${m - 1}</gml:high></gml:GridEnvelope></gml:limits>
<gml:axisLabels>x y</gml:axisLabels>
</gml:Grid>
</gml:gridDomain>
<gml:rangeSet>
<gml:DataBlock>
<gml:rangeParameters><QuantityList uom="DEM構成点"></QuantityList></gml:rangeParameters>
<gml:tupleList>
${lines.join('\n')}
</gml:tupleList>
</gml:DataBlock>
</gml:rangeSet>
<gml:coverageFunction>
<gml:GridFunction>
<gml:sequenceRule order="+x-y">Linear</gml:sequenceRule>
<gml:startPoint>0 0</gml:startPoint>
</gml:GridFunction>
</gml:coverageFunction>
</coverage>
</DEM>
</Dataset>
`;
}

// dem5a.zip: two tiles side by side (the west one with a corner of voids),
// heights from the Jacksboro grid, zipped with Python's zipfile.
export function fgGmlZip(dir) {
  const heights = jacksboro();
  const at = (x, y) => heights[(y + 40) * columns + x + 30] / 3 + 0.37 * ((x + y) % 7);
  fs.writeFileSync(path.join(dir, 'tile-w.xml'),
    demXml(35.7, 139.7125, (x, y) => (x < 20 && y < 12 ? null : at(x, y))));
  fs.writeFileSync(path.join(dir, 'tile-e.xml'),
    demXml(35.7, 139.7125 + 225 * 0.2 / 3600, (x, y) => at(x + 140, y)));
  run('python3', ['-m', 'zipfile', '-c', 'dem5a.zip', 'tile-w.xml', 'tile-e.xml'], dir);
  return 'dem5a.zip';
}

// nocrs.asc: the grid as an ESRI ASCII grid without its .prj, placed by the
// degrees of its corner.
export function asciiGrid(dir) {
  const heights = jacksboro();
  const lines = [`ncols ${columns}`, `nrows ${rows}`, `xllcorner ${west}`, `yllcorner ${south}`,
    `cellsize ${cell}`, 'NODATA_value -32768'];
  for (let r = 0; r < rows; ++r) {
    lines.push(Array.from(heights.subarray(r * columns, (r + 1) * columns)).join(' '));
  }
  fs.writeFileSync(path.join(dir, 'nocrs.asc'), lines.join('\n') + '\n');
  return 'nocrs.asc';
}

// From dem.tif (geoTiff first): compound.tif in NAD83 with NAVD88 heights,
// scaled.tif with a scale of 2 and an offset of 100, feet.tif in feet, and
// bands.tif with two bands of other values after the heights.
export function otherRasters(dir) {
  run('gdal_translate', ['-q', '-a_srs', 'EPSG:4269+5703', 'dem.tif', 'compound.tif'], dir);
  run('gdal_translate', ['-q', '-a_scale', '2', '-a_offset', '100', 'dem.tif', 'scaled.tif'], dir);
  run('gdal_translate', ['-q', '-of', 'VRT', 'dem.tif', 'feet.vrt'], dir);
  const vrt = fs.readFileSync(path.join(dir, 'feet.vrt'), 'utf8');
  fs.writeFileSync(path.join(dir, 'feet.vrt'),
    vrt.replace(/(<VRTRasterBand[^>]*>)/, '$1<UnitType>ft</UnitType>'));
  run('gdal_translate', ['-q', 'feet.vrt', 'feet.tif'], dir);
  fs.unlinkSync(path.join(dir, 'feet.vrt'));
  run('gdal_translate', ['-q', '-b', '1', '-b', '1', '-b', '1', '-scale_2', '0', '2000', '2000',
    '0', '-scale_3', '0', '2000', '0', '1', 'dem.tif', 'bands.tif'], dir);
  return ['compound.tif', 'scaled.tif', 'feet.tif', 'bands.tif'];
}

// tile.tif, a VRT under a GeoTIFF's name whose raw band reads secret.txt;
// over.tif, a copy of dem.tif with such a VRT beside it as its overview.
export function hostileFiles(dir) {
  fs.writeFileSync(path.join(dir, 'secret.txt'), 'the password is swordfish\n'.repeat(400));
  const vrt = (size) => `<VRTDataset rasterXSize="${size}" rasterYSize="${size}">
<SRS>EPSG:4326</SRS><GeoTransform>-84.4, 0.001, 0, 36.7, 0, -0.001</GeoTransform>
<VRTRasterBand dataType="Byte" band="1" subClass="VRTRawRasterBand">
<SourceFilename relativetoVRT="1">secret.txt</SourceFilename>
<ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset><LineOffset>${size}</LineOffset>
</VRTRasterBand></VRTDataset>
`;
  fs.writeFileSync(path.join(dir, 'tile.tif'), vrt(100));
  fs.copyFileSync(path.join(dir, 'dem.tif'), path.join(dir, 'over.tif'));
  fs.writeFileSync(path.join(dir, 'over.tif.ovr'), vrt(100));
  return { tile: ['tile.tif', 'secret.txt'], over: ['over.tif', 'over.tif.ovr', 'secret.txt'] };
}
