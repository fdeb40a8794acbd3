// What demconv and the page take as input, and the checks every input passes
// before GDAL reads it: the raster formats, the limits no real input reaches,
// the kind of an input by its first bytes, a raster's claimed size, the files
// beside a raster that GDAL reads with it, and the texts of the refusals and
// of the summary's source lines. The adapters (demconv's GDAL, the page's
// gdal3.js) read the files and ask these; none of the rules is theirs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What no real input reaches: the pixels a raster may claim (more only for a
// file of at least a byte for every RasterPixelsPerByte of the rest), the
// nesting of ZIP archives and their members in all, the bytes of one DEM XML
// file, of a ZIP archive inside another, and of an input read from a pipe.
inline constexpr long long MaxRasterPixels = 1LL << 26;
inline constexpr long long RasterPixelsPerByte = 64;
inline constexpr int MaxZipDepth = 4;
inline constexpr long MaxZipMembers = 100000;
inline constexpr long long MaxDemXmlBytes = 256LL << 20;
inline constexpr long long MaxNestedZipBytes = 256LL << 20;
inline constexpr long long MaxPipedBytes = 1LL << 30;

// The bytes of an input read to tell its kind (as GDAL reads to identify
// a file).
inline constexpr size_t InputStartBytes = 1024;

// The raster formats read: those whose files read only themselves and the
// files of their own name beside them. Their GDAL names.
const std::vector<std::string>& AllowedRasterDrivers();

// GDAL's virtual and network file systems (/vsicurl/, /vsizip/, ...) are not
// read: the refusal of an input named so, or "" for a plain name.
std::string VirtualFileSystemProblem(const std::string& input);

enum class InputKind {
    ZipArchive, // read as a ZIP archive of DEM XML files
    DemXml,     // tried as a DEM XML document; GDAL's when it holds no DEM
    Raster,     // GDAL's, of the allowed formats
};

// The kind of an input of `size` bytes from its first `count` bytes.
InputKind KindOfInput(const char* start, size_t count, long long size);

// The refusal of a raster of columns x rows pixels in a file of `bytes`
// bytes that claims more than it can hold, or "".
std::string RasterClaimProblem(const std::string& input, long long columns, long long rows,
                               long long bytes);

// Whether the first bytes of a file are those of a GDAL VRT (which can name
// any file or address), as GDAL tells one.
bool LooksLikeVrt(const char* start, size_t count);

// The refusal of an input no allowed format opens: a VRT's, or that it is
// neither a raster of those formats nor a DEM XML file.
std::string UnreadableInputProblem(const std::string& input, const char* start, size_t count);

// The source lines of the summary: a raster with its GDAL driver, an FG-GML
// DEM XML file, a ZIP archive with its tiles.
std::string RasterSourceLine(const std::string& input, const std::string& driver);
std::string DemXmlSourceLine(const std::string& input);
std::string ZipSourceLine(const std::string& input, long tiles);

// A file beside an input, as an adapter finds it: whether it is a regular
// file, its size and its first bytes (as many as were asked for, or all).
struct BesideFile {
    bool regular = false;
    long long size = 0;
    std::string start;
};

// Looks up the file at path, reading at most `bytes` of it; false when there
// is none.
using LookBeside = std::function<bool(const std::string& path, size_t bytes, BesideFile& file)>;

// GDAL reads a raster's overviews and mask from the files beside it
// (PATH.ovr, PATH.msk, and theirs in turn) whatever driver they need, and
// PATH.aux.xml may name an overview file of any name: a VRT there would bring
// any file's bytes into the heights. Such files must be TIFFs (GDAL makes
// them so), and PATH.aux.xml may not name an overview file. The refusal of
// the input (shown as `input`, read at `path`), or "".
std::string BesideFilesProblem(const std::string& input, const std::string& path,
                               const LookBeside& look);
