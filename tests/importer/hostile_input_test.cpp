// demconv on the hostile and odd inputs a security review made: each ends as
// delivered, with the inputs (and any special file) intact, the output
// complete or absent, the message and the status, within a time bound and,
// in the plain build, under a memory limit.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/importer/demconv_run.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// The address space a run may take in the plain build (the sanitizers
// reserve far more than they use, so there the limit is left off), and the
// time it may take (the sanitizers make it several times slower; either is
// seconds where the inputs took hours before). A DEM XML file's claims cost
// no memory: its runs get a small fraction of that limit.
constexpr long MemoryLimitKb = 3L * 1024 * 1024;
constexpr long DemXmlMemoryLimitKb = 400L * 1024;
constexpr double SecondsAllowed = Sanitized ? 60.0 : 10.0;

struct Timed {
    CommandResult run;
    double seconds = 0.0;
};

// demconv in the folder under the limits: killed after 60 s at the latest.
Timed LimitedDemconv(const std::string& folder, const std::string& arguments, long memoryKb) {
    const std::string limit = Sanitized ? "" : "ulimit -v " + std::to_string(memoryKb) + "; ";
    const auto start = std::chrono::steady_clock::now();
    Timed timed;
    timed.run = RunCommand("cd '" + folder + "' && " + limit + "timeout -s KILL 60 '" +
                           DEMCONV_BIN + "' " + arguments);
    timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return timed;
}

std::string Repeated(const std::string& text, long count) {
    std::string all;
    all.reserve(text.size() * static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

// A small DEM XML tile claiming a grid of columns x rows points.
std::string ClaimingTile(int columns, int rows) {
    XmlTile tile = Dem5aTile();
    tile.tupleCount = 10;
    std::string text = DemXmlText(tile);
    const std::string from = "<gml:high>224 149";
    text.replace(text.find(from), from.size(),
                 "<gml:high>" + std::to_string(columns - 1) + " " + std::to_string(rows - 1));
    return text;
}

TEST(HostileInput, EachEndsAsDeliveredQuicklyAndLeavesTheFilesAlone) {
    const std::string folder = FreshFolder("hostile");
    WriteFile(folder + "/secret.txt", Repeated("the password is swordfish\n", 400));
    // A VRT under a GeoTIFF's name, its raw band over another file.
    WriteFile(folder + "/tile.tif",
              "<VRTDataset rasterXSize=\"100\" rasterYSize=\"100\">\n"
              "<SRS>EPSG:4326</SRS><GeoTransform>10, 0.001, 0, 11, 0, -0.001</GeoTransform>\n"
              "<VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
              "<SourceFilename relativetoVRT=\"1\">secret.txt</SourceFilename>\n"
              "<ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset>"
              "<LineOffset>100</LineOffset>\n</VRTRasterBand>\n</VRTDataset>\n");
    // A VRT as itself, over an address.
    WriteFile(folder + "/remote.vrt",
              "<VRTDataset rasterXSize=\"100\" rasterYSize=\"100\">\n"
              "<SRS>EPSG:4326</SRS><GeoTransform>10, 0.001, 0, 11, 0, -0.001</GeoTransform>\n"
              "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>\n"
              "<SourceFilename>/vsicurl/http://127.0.0.1:9/dem.tif</SourceFilename>"
              "<SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>\n</VRTDataset>\n");
    // A GeoTIFF with such a VRT beside it as its overview; one with a real
    // overview file beside it.
    RasterFixture plain;
    plain.columns = plain.rows = 200;
    const double plainTransform[6] = {10, 0.005, 0, 11, 0, -0.005};
    std::copy(plainTransform, plainTransform + 6, plain.transform);
    plain.height = [](int r, int c) { return 100.0 + r + c; };
    WriteGeoTiff(folder + "/overview.tif", plain);
    WriteFile(folder + "/overview.tif.ovr",
              "<VRTDataset rasterXSize=\"100\" rasterYSize=\"100\">\n"
              "<VRTRasterBand dataType=\"Int16\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
              "<SourceFilename relativetoVRT=\"1\">secret.txt</SourceFilename>\n"
              "<ImageOffset>0</ImageOffset><PixelOffset>2</PixelOffset>"
              "<LineOffset>200</LineOffset>\n</VRTRasterBand>\n</VRTDataset>\n");
    WriteGeoTiff(folder + "/real.tif", plain);
    const CommandResult addo =
        RunCommand("cd '" + folder + "' && gdaladdo -q -ro real.tif 2 4 && test -f real.tif.ovr");
    ASSERT_EQ(addo.status, 0) << addo.err;
    // A sparse GeoTIFF of a few hundred bytes claiming 10^6 x 10^6 pixels.
    const CommandResult sparse = RunCommand(
        "cd '" + folder +
        "' && gdal_create -q -of GTiff -outsize 1000000 1000000 -ot Int16 -co SPARSE_OK=TRUE "
        "-co BLOCKYSIZE=1000000 -co BIGTIFF=YES -a_srs EPSG:4326 -a_ullr 10 11 11 10 "
        "sparse.tif");
    ASSERT_EQ(sparse.status, 0) << sparse.err;
    EXPECT_LT(std::filesystem::file_size(folder + "/sparse.tif"), 1000u);
    // ZIP archives nested six deep around one tile.
    std::string nested = DemXmlText(Dem5aTile());
    std::string name = "tile.xml";
    for (int depth = 1; depth <= 6; ++depth) {
        WriteZip(folder + "/nested.zip", {{name, nested}});
        nested = ReadFile(folder + "/nested.zip");
        name = "level" + std::to_string(depth) + ".zip";
    }
    // 200 XML tiles each claiming 3162 x 3162 points; 300 DEM elements in one
    // document, each claiming 2000 x 2000 (and 30, within the points allowed
    // in all, which read); five million empty elements.
    std::vector<std::pair<std::string, std::string>> claims;
    for (int i = 0; i < 200; ++i) {
        claims.push_back({"tile" + std::to_string(i) + ".xml", ClaimingTile(3162, 3162)});
    }
    WriteZip(folder + "/claims.zip", claims);
    const std::string one = ClaimingTile(2000, 2000);
    const std::string dem =
        one.substr(one.find("<DEM "), one.find("</DEM>") + 6 - one.find("<DEM "));
    std::string many = one;
    many.insert(many.find("<DEM "), Repeated(dem, 299));
    WriteZip(folder + "/many.zip", {{"many.xml", many}});
    std::string thirty = one;
    thirty.insert(thirty.find("<DEM "), Repeated(dem, 29));
    WriteFile(folder + "/thirty.xml", thirty);
    WriteZip(folder + "/empty.zip",
             {{"empty.xml", "<Dataset>" + Repeated("<a/>", 5000000) + "</Dataset>"}});
    EXPECT_LT(std::filesystem::file_size(folder + "/empty.zip"), 1000000u);
    // A raster without a coordinate system, placed by degrees: read, never written.
    std::string grid = "ncols 100\nnrows 100\nxllcorner 10.0\nyllcorner 45.0\ncellsize 0.001\n";
    for (int r = 0; r < 100; ++r) {
        grid += Repeated(std::to_string(200 + r) + " ", 100) + "\n";
    }
    WriteFile(folder + "/grid.asc", grid);
    // Heights of 1e300 and infinity.
    RasterFixture huge;
    huge.columns = huge.rows = 100;
    huge.float64 = true;
    const double transform[6] = {10, 0.001, 0, 11, 0, -0.001};
    std::copy(transform, transform + 6, huge.transform);
    huge.height = [](int r, int c) { return c < 50 ? 1e300 : r < 50 ? INFINITY : -INFINITY; };
    WriteGeoTiff(folder + "/huge.tif", huge);

    struct Case {
        const char* arguments;
        int status;
        const char* message; // the start of standard error
        long memoryKb = MemoryLimitKb;
    };
    const Case cases[] = {
        {"tile.tif out.sem", 1, "demconv: tile.tif: is a GDAL VRT, which can name any file"},
        {"remote.vrt out.sem", 1, "demconv: remote.vrt: is a GDAL VRT, which can name any file"},
        {"overview.tif out.sem", 1,
         "demconv: overview.tif: the file beside it, "
         "overview.tif.ovr, is not a TIFF"},
        {"real.tif out.sem --cells 80", 0, ""},
        {"sparse.tif out.sem", 1,
         "demconv: sparse.tif: claims 1000000 x 1000000 pixels, more than a file of its size "
         "holds\n"},
        {"nested.zip out.sem", 1,
         "demconv: nested.zip/level5.zip/level4.zip/level3.zip/"
         "level2.zip: ZIP archives nested more than 4 deep\n"},
        {"claims.zip out.sem", 1,
         "demconv: claims.zip/tile0.xml: corrupt DEM XML: DEM 1: a grid of 3162 x 3162 "
         "points is empty or too large\n"},
        {"many.zip out.sem", 1,
         "demconv: many.zip/many.xml: the DEM tiles hold more than 160000000 points in all",
         DemXmlMemoryLimitKb},
        {"thirty.xml out.sem --cells 80 --bounds 139.7125,35.7053,139.7155,35.70833", 0, "",
         DemXmlMemoryLimitKb},
        {"empty.zip out.sem", 1,
         "demconv: empty.zip/empty.xml: more than 100000 XML elements, more than a DEM XML "
         "file holds\n"},
        {"grid.asc out.sem --cells 80", 0, "demconv: note: grid.asc has no coordinate system"},
        {"huge.tif out.sem --cells 80", 0, "demconv: warning: 6400 cells lie outside the heights"},
    };
    const std::vector<std::string> inputs = FolderContents(folder);
    std::vector<std::string> before;
    for (const std::string& input : inputs) {
        before.push_back(ReadFile(folder + "/" + input));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Timed timed = LimitedDemconv(folder, c.arguments, c.memoryKb);
        EXPECT_EQ(timed.run.status, c.status) << timed.run.err;
        EXPECT_EQ(timed.run.err.rfind(c.message, 0), 0u) << timed.run.err;
        EXPECT_LT(timed.seconds, SecondsAllowed);
        EXPECT_EQ(timed.run.err.find("swordfish"), std::string::npos);
        std::vector<std::string> expected = inputs;
        if (c.status == 0) {
            expected.push_back("out.sem");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(ReadMeshMap(folder + "/out.sem").size, 80);
        }
        EXPECT_EQ(FolderContents(folder), expected);
        std::filesystem::remove(folder + "/out.sem");
        for (size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_TRUE(ReadFile(folder + "/" + inputs[i]) == before[i]) << inputs[i];
        }
    }
}

// A DEM from a pipe is read once, as it comes, and a mesh map file goes to a
// pipe as it would to a file; terrview --dem on a raster that demconv takes
// as WGS 84 leaves it as it was.
TEST(HostileInput, PipesAreReadOnceAndTerrviewDemLeavesTheInputAlone) {
    const std::string folder = FreshFolder("pipe");
    WriteJacksboroGeoTiff(folder + "/dem.tif");
    ASSERT_EQ(mkfifo((folder + "/N36W085.tif").c_str(), 0600), 0);
    const CommandResult piped =
        RunCommand("cd '" + folder + "' && { timeout -s KILL 60 '" + DEMCONV_BIN +
                   "' N36W085.tif out.sem --quiet & cat dem.tif > N36W085.tif; wait $!; }");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    ASSERT_EQ(Demconv(folder, "dem.tif direct.sem --quiet").status, 0);
    EXPECT_TRUE(ReadFile(folder + "/out.sem") == ReadFile(folder + "/direct.sem"));
    // "-" writes the file to standard output, with no summary: the same bytes.
    const CommandResult written = Demconv(folder, "dem.tif -");
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(written.out == ReadFile(folder + "/direct.sem"));
    struct stat info {};
    ASSERT_EQ(stat((folder + "/N36W085.tif").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    std::string grid = "ncols 120\nnrows 100\nxllcorner 10.0\nyllcorner 45.0\ncellsize 0.001\n";
    for (int r = 0; r < 100; ++r) {
        grid += Repeated(std::to_string(300 + r) + " ", 120) + "\n";
    }
    WriteFile(folder + "/grid.asc", grid);
    for (int run = 0; run < 2; ++run) {
        const CommandResult view = Terrview(folder, "--dem grid.asc --headless --frames 1");
        EXPECT_EQ(view.status, 0) << view.err;
        EXPECT_TRUE(ReadFile(folder + "/grid.asc") == grid);
    }
    EXPECT_EQ(
        FolderContents(folder),
        (std::vector<std::string>{"N36W085.tif", "dem.tif", "direct.sem", "grid.asc", "out.sem"}));
}

} // namespace
