/*
 * Builds elevation inputs for the importer tests, runs the programs on them as child processes,
 * and turns the files they write back into values a test can compare. A test usually makes a
 * folder, writes a raster or archive into it, runs a command there and parses the result. The
 * helpers hand data to one another through files on disk, besides GDAL's driver registry. They
 * report trouble through GoogleTest, so a broken fixture fails the calling test; a failed ASSERT
 * leaves just the helper, and the test itself carries on.
 */
#include "tests/importer/demconv_run.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <cpl_vsi.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

// Deleting the folder first keeps output of an earlier run from passing for new output. A second
// call with the same path therefore wipes what the first one's user wrote.
std::string FreshFolder(const std::string& name) {
    const std::string folder = WorkPath(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::string> FolderContents(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator promises no order; sorting lets callers compare the whole list with
    // ==.
    std::sort(names.begin(), names.end());
    return names;
}

// The shell changes into the folder first, so tests can give bare file names and expect the same
// names in messages. The arguments are not quoted: the shell splits them at spaces. The folder
// must hold no single quote.
CommandResult Demconv(const std::string& folder, const std::string& arguments) {
    return RunCommand("cd '" + folder + "' && '" + DEMCONV_BIN + "' " + arguments);
}

CommandResult Terrview(const std::string& folder, const std::string& arguments) {
    // Without DISPLAY in its environment the viewer cannot pick up the X display of whoever runs
    // the tests.
    return RunCommand("cd '" + folder + "' && env -u DISPLAY '" + TERRVIEW_BIN + "' " + arguments);
}

// Returns the child's process id without waiting, so the caller has to reap it. The first argument
// must be a path, as execv does not search PATH.
int StartQuietly(const std::vector<std::string>& arguments, const std::string& temporaryFolder) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!temporaryFolder.empty()) {
            // Set after the fork, so the test process keeps its own TMPDIR.
            setenv("TMPDIR", temporaryFolder.c_str(), 1);
        }
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stream buffers copied from
        // the test process, which exit would run and flush a second time.
        _exit(127);
    }
    return child;
}

int SignalOnceFifoIsOpened(int child, const std::string& fifo, int signal) {
    // The open returns once the child has opened the FIFO to read it: its
    // handlers are set by then, and it waits for bytes that never come.
    const int writer = open(fifo.c_str(), O_WRONLY);
    EXPECT_GE(writer, 0) << fifo;
    kill(child, signal);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // Closed after the wait on purpose: closing the last writer earlier would give the child an
    // end of file, and it could go on or exit by itself instead of by the signal.
    close(writer);
    return status;
}

void WriteGeoTiff(const std::string& path, const RasterFixture& fixture) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    // A named type wins over float64; with neither, the band is Int16.
    const GDALDataType type = !fixture.type.empty() ? GDALGetDataTypeByName(fixture.type.c_str())
                              : fixture.float64     ? GDT_Float64
                                                    : GDT_Int16;
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), fixture.columns, fixture.rows,
                                      fixture.bands, type, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    GDALSetGeoTransform(dataset, const_cast<double*>(fixture.transform));
    OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(crs, fixture.crs.c_str());
    GDALSetSpatialRef(dataset, crs);
    // The dataset keeps its own copy of the system, so this one can go before the dataset is
    // closed.
    OSRDestroySpatialReference(crs);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    if (fixture.hasNoData) {
        GDALSetRasterNoDataValue(band, fixture.noData);
    }
    if (!fixture.unit.empty()) {
        GDALSetRasterUnitType(band, fixture.unit.c_str());
    }
    // Scale and offset are only recorded in the file: the values written below are stored as
    // height() returns them, not divided by the scale.
    if (fixture.scale != 1.0 || fixture.offset != 0.0) {
        GDALSetRasterScale(band, fixture.scale);
        GDALSetRasterOffset(band, fixture.offset);
    }
    std::vector<double> row(static_cast<size_t>(fixture.columns));
    for (int r = 0; r < fixture.rows; ++r) {
        for (int c = 0; c < fixture.columns; ++c) {
            row[static_cast<size_t>(c)] = fixture.height(r, c);
        }
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, r, fixture.columns, 1, row.data(),
                               fixture.columns, 1, GDT_Float64, 0, 0),
                  CE_None);
    }
    for (int b = 2; b <= fixture.bands; ++b) {
        // A constant far from the fixture's usual heights makes it show when a reader takes a
        // later band for the surface.
        std::fill(row.begin(), row.end(), 9999.0);
        for (int r = 0; r < fixture.rows; ++r) {
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, b), GF_Write, 0, r, fixture.columns,
                                   1, row.data(), fixture.columns, 1, GDT_Float64, 0, 0),
                      CE_None);
        }
    }
    // Closing flushes what GDAL still caches; before this the file may be incomplete on disk.
    GDALClose(dataset);
}

std::vector<double> ReadRaster(const std::string& path, int& columns, int& rows) {
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(dataset, nullptr) << path;
    if (dataset == nullptr) {
        // This function returns a value, so ASSERT cannot be used; callers get an empty raster of
        // size zero besides the recorded failure.
        columns = rows = 0;
        return {};
    }
    columns = GDALGetRasterXSize(dataset);
    rows = GDALGetRasterYSize(dataset);
    std::vector<double> values(static_cast<size_t>(columns) * rows);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, columns, rows, values.data(), columns, rows,
                           GDT_Float64, 0, 0),
              CE_None);
    int hasNoData = FALSE;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    for (double& value : values) {
        value = hasNoData && value == noData ? NAN : value;
    }
    GDALClose(dataset);
    return values;
}

std::vector<int16_t> JacksboroHeights() {
    const std::string pmb = ReadFile(std::string(TEST_SOURCE_DIR) + "/data/jacksboro.pmb");
    std::vector<int16_t> heights(static_cast<size_t>(JacksboroColumns) * JacksboroRows);
    EXPECT_EQ(pmb.size(), 90 + heights.size() * 2);
    for (size_t i = 0; i < heights.size() && 90 + 2 * i + 1 < pmb.size(); ++i) {
        // The bytes go through uint8_t because char may be signed: a low byte of 0xF0 would
        // otherwise extend its sign over the high byte. Low 0x2C and high 0x01 give 300.
        const auto low = static_cast<uint8_t>(pmb[90 + 2 * i]);
        const auto high = static_cast<uint8_t>(pmb[90 + 2 * i + 1]);
        heights[i] = static_cast<int16_t>(low | (high << 8));
    }
    return heights;
}

void WriteJacksboroGeoTiff(const std::string& path) {
    const std::vector<int16_t> heights = JacksboroHeights();
    RasterFixture fixture;
    fixture.columns = JacksboroColumns;
    fixture.rows = JacksboroRows;
    const double north = JacksboroSouth + JacksboroRows * JacksboroCell;
    // The origin is the north-west corner and the row step is negative, so row 0 is the northern
    // edge: 36.44625 + 344 / 1200 is about 36.7329 degrees.
    const double transform[6] = {JacksboroWest, JacksboroCell, 0, north, 0, -JacksboroCell};
    std::copy(transform, transform + 6, fixture.transform);
    fixture.height = [&](int r, int c) {
        return heights[static_cast<size_t>(r) * JacksboroColumns + c];
    };
    WriteGeoTiff(path, fixture);
}

// A field read as the loader reads it: white space, a sign, digits.
static int64_t FieldValue(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

// A corner is seven characters, three of degrees and two each of minutes and seconds: "2753510"
// gives 275 x 3600 + 35 x 60 + 10 = 992110.
static int64_t CornerSeconds(const std::string& header, size_t at) {
    return FieldValue(header.substr(at, 3)) * 3600 + FieldValue(header.substr(at + 3, 2)) * 60 +
           FieldValue(header.substr(at + 5, 2));
}

MeshMap ReadMeshMap(const std::string& path) {
    MeshMap map;
    const std::string text = ReadFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        const bool cr = at > start && text[at - 1] == '\r';
        map.crlf = map.crlf && cr;
        lines.push_back(text.substr(start, at - start - (cr ? 1 : 0)));
        start = at + 1;
    }
    EXPECT_EQ(start, text.size()) << "the file ends with a line end";
    // The last corner field starts at 50 and is seven long, so a shorter header could not be cut
    // up below.
    if (lines.empty() || lines[0].size() < 57) {
        ADD_FAILURE() << path << " has no header";
        return map;
    }
    map.header = lines[0];
    map.size = static_cast<int>(FieldValue(map.header.substr(23, 3)));
    map.lat1 = CornerSeconds(map.header, 29);
    map.lon1 = CornerSeconds(map.header, 36);
    map.lat2 = CornerSeconds(map.header, 43);
    map.lon2 = CornerSeconds(map.header, 50);
    EXPECT_EQ(lines.size(), static_cast<size_t>(map.size) + 1) << "one record per row";
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_EQ(line.size(), static_cast<size_t>(9 + 5 * map.size)) << "record " << i;
        map.labels.push_back(line.substr(0, 9));
        for (int j = 0; j < map.size; ++j) {
            // Field j ends at character 14 + 5j. A record too short for it yields no data instead,
            // so each record still adds size entries and At() finds later rows in their place.
            const std::string field = line.size() >= static_cast<size_t>(14 + 5 * j)
                                          ? line.substr(9 + 5 * j, 5)
                                          : "-9999";
            map.fieldText.push_back(field);
            map.tenths.push_back(field == "-9999" ? NoDataTenths
                                                  : static_cast<int>(FieldValue(field)));
        }
    }
    return map;
}

std::string SpacingLine(const MeshMap& map) {
    const double metresPerSecond = 30.864197530864196;
    const double ns = std::fabs((map.lat2 - map.lat1) * metresPerSecond / map.size);
    // The cosine is taken at corner 1's latitude, not the middle one; the factor turns arc-seconds
    // into radians.
    const double ew = std::fabs((map.lon2 - map.lon1) * std::cos(map.lat1 * 4.84813681109536e-06) *
                                metresPerSecond / map.size);
    // Adding a half before the cast rounds to the nearest metre, as both figures are positive: 971
    // seconds of latitude over 320 cells are 93.65 m, printed as 94.
    return std::to_string(static_cast<int>(ns + 0.5)) + " m * " +
           std::to_string(static_cast<int>(ew + 0.5)) + " mesh";
}

void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members) {
    // Opening a member for writing adds to an archive that already exists, so an old one must go
    // first.
    std::filesystem::remove(path);
    for (const auto& [name, bytes] : members) {
        const std::string member = "/vsizip/" + path + "/" + name;
        VSILFILE* file = VSIFOpenL(member.c_str(), "wb");
        ASSERT_NE(file, nullptr) << member;
        ASSERT_EQ(VSIFWriteL(bytes.data(), 1, bytes.size(), file), bytes.size());
        // Each member is closed before the next is opened, because GDAL writes one member of an
        // archive at a time.
        VSIFCloseL(file);
    }
}
