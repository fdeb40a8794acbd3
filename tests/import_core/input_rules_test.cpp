// What demconv and the page take as input, with no GDAL: the kind of an
// input by its first bytes, a raster's claims, the VRT refusal, the files
// beside a raster, and the walk through ZIP archives over a reader of
// archives held in memory.
#include "importer/core/input_rules.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "importer/core/zip_walk.h"
#include "tests/support/dem_xml_text.h"

namespace {

// The rules are called with bytes and sizes made up here, so no file is opened. A rule that looks
// for a problem answers with a text, empty when it has no objection, and many checks compare only
// how that text starts. Folder and Archives take the place of the disk and of a ZIP library: each
// hands out callbacks that look names up in its map. The callbacks hold a pointer to their owner,
// so the owner must outlive them, and later changes to its map show through.
TEST(InputRules, KindClaimsAndTheRefusalOfWhatNoFormatOpens) {
    struct Kind {
        std::string start;
        long long size;
        InputKind kind;
    };
    // Raster is the answer when nothing else fits: "PK" alone lacks the two bytes that complete a
    // ZIP signature.
    const Kind kinds[] = {
        {std::string("PK\3\4rest", 8), 8, InputKind::ZipArchive},
        {std::string("PK\5\6", 4), 22, InputKind::ZipArchive}, // an empty archive
        {"\xEF\xBB\xBF \r\n<?xml version=\"1.0\"?>", 100, InputKind::DemXml},
        {"<Dataset>", MaxDemXmlBytes + 1, InputKind::Raster}, // too large to be DEM XML
        {"II*\0", 1000, InputKind::Raster},
        {"PK", 2, InputKind::Raster},
    };
    for (const Kind& k : kinds) {
        // The length of the bytes at hand and the size of the whole file go in separately, since
        // the limit on DEM XML concerns the file.
        EXPECT_EQ(KindOfInput(k.start.data(), k.start.size(), k.size), k.kind) << k.start;
    }
    EXPECT_EQ(VirtualFileSystemProblem("tile.tif"), "");
    EXPECT_EQ(VirtualFileSystemProblem("/vsicurl/http://x/a.tif")
                  .rfind("/vsicurl/http://x/a.tif: "
                         "GDAL's virtual and network",
                         0),
              0u);
    // 2^26 pixels in any file; more only with a byte of file for every 64.
    EXPECT_EQ(RasterClaimProblem("a.tif", 8192, 8192, 0), "");
    // 8193 x 8192 is 8192 pixels over 2^26, and 8192 / 64 = 128 bytes is just enough to cover
    // them.
    EXPECT_EQ(RasterClaimProblem("a.tif", 8193, 8192, 128), "");
    EXPECT_EQ(RasterClaimProblem("a.tif", 1000000, 1000000, 238),
              "a.tif: claims 1000000 x 1000000 pixels, more than a file of its size holds");
    // The blanks put the tag 600 bytes in, so a VRT has to be recognised behind a long run of
    // white space.
    const std::string vrt = std::string(600, ' ') + "<VRTDataset rasterXSize=\"1\">";
    EXPECT_EQ(UnreadableInputProblem("t.tif", vrt.data(), vrt.size())
                  .rfind("t.tif: is a GDAL VRT, which can name any file or address", 0),
              0u);
    EXPECT_EQ(UnreadableInputProblem("n.txt", "notes", 5),
              "n.txt: neither a raster of the formats demconv reads (see demconv --help) nor a "
              "DEM XML file");
    EXPECT_EQ(ZipSourceLine("a.zip", 1), "a.zip (ZIP archive, 1 DEM XML tile)");
    EXPECT_EQ(ZipSourceLine("a.zip", 2), "a.zip (ZIP archive, 2 DEM XML tiles)");
}

// The files beside dem.tif as a folder in memory.
struct Folder {
    std::map<std::string, BesideFile> files;
    void Add(const std::string& name, const std::string& bytes, bool regular = true) {
        files[name] = BesideFile{regular, static_cast<long long>(bytes.size()), bytes};
    }
    LookBeside Look() const {
        return [this](const std::string& path, size_t bytes, BesideFile& file) {
            const auto found = files.find(path);
            if (found == files.end()) {
                return false;
            }
            file = found->second;
            // Only the start is cut to the bytes asked for. The size keeps the full length, so a
            // rule can tell that a file is too large without being handed all of it.
            file.start.resize(std::min(file.start.size(), bytes));
            return true;
        };
    }
};

TEST(InputRules, OverviewsAndMasksBesideARasterMustBeTiffsDownTheirOwnSidecars) {
    // The lengths are spelled out because a zero byte sits inside each literal. II and MM are
    // TIFF's two byte orders; * is 42, the version number of a classic TIFF, and + is 43, that of
    // a BigTIFF.
    const std::string tiff("II*\0rest", 8), bigTiff("MM\0+rest", 8);
    const std::string vrt = "<VRTDataset rasterXSize=\"10\" rasterYSize=\"10\">";
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        const char* problem; // the start of the refusal, or "" for none
    };
    // The search goes on to the sidecars of a sidecar, as dem.tif.ovr.msk shows, and must try
    // upper case too, since the map tells .OVR from .ovr. "II" is too short to pass as a TIFF. The
    // last file is 2 MiB of blanks, so its size is all there is to refuse.
    const Case cases[] = {
        {{}, ""},
        {{{"dem.tif.ovr", tiff}, {"dem.tif.msk", bigTiff}, {"dem.tif.ovr.ovr", tiff}}, ""},
        {{{"dem.tif.aux.xml", "<PAMDataset><Metadata/></PAMDataset>"}}, ""},
        {{{"dem.tif.OVR", vrt}},
         "dem.tif: the file beside it, dem.tif.OVR, is not a TIFF, as GDAL's overviews"},
        {{{"dem.tif.ovr", tiff}, {"dem.tif.ovr.msk", vrt}},
         "dem.tif: the file beside it, dem.tif.ovr.msk, is not a TIFF"},
        {{{"dem.tif.msk", "II"}}, "dem.tif: the file beside it, dem.tif.msk, is not a TIFF"},
        {{{"dem.tif.aux.xml", "<PAMDataset><Metadata domain=\"OVERVIEWS\"><MDI "
                              "key=\"OVERVIEW_FILE\">/etc/x</MDI></Metadata></PAMDataset>"}},
         "dem.tif: dem.tif.aux.xml names an overview file of its own"},
        {{{"dem.tif.aux.xml", std::string(2 << 20, ' ')}},
         "dem.tif: dem.tif.aux.xml is larger than 1 MB"},
    };
    for (const Case& c : cases) {
        Folder folder;
        for (const auto& [name, bytes] : c.files) {
            folder.Add(name, bytes);
        }
        const std::string problem = BesideFilesProblem("dem.tif", "dem.tif", folder.Look());
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        // Any text starts with the empty one, so the check above proves nothing for the cases
        // without a problem; this one does.
        EXPECT_EQ(problem.empty(), *c.problem == '\0') << problem;
    }
    Folder special;
    special.Add("dem.tif.ovr", tiff, false); // a FIFO, say
    // The bytes are those of a TIFF, so the refusal can only come from the file not being a
    // regular one.
    EXPECT_NE(BesideFilesProblem("dem.tif", "dem.tif", special.Look()), "");
}

// ZIP archives in memory: name -> members (name, bytes).
struct Archives {
    // A vector keeps the members in order and lets a name occur many times, which the test of the
    // member limit relies on.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> archives;
    std::vector<std::string> opened, closed;

    ZipReader Reader() {
        ZipReader reader;
        reader.list = [this](const std::string& archive, std::vector<ZipMember>& members) {
            // A name that is not in the map becomes an empty archive here, not an error.
            for (const auto& [name, bytes] : archives[archive]) {
                members.push_back({name, static_cast<long long>(bytes.size())});
            }
        };
        reader.read = [this](const std::string& archive, const ZipMember& member,
                             std::string& bytes, std::string& why) {
            for (const auto& [name, content] : archives[archive]) {
                // The content "damaged" marks a member whose reading fails; a name that is not
                // found fails the same way.
                if (name == member.name && content != "damaged") {
                    bytes = content;
                    return true;
                }
            }
            why = "damaged";
            return false;
        };
        reader.open = [this](const std::string&, const ZipMember& member, std::string& inner,
                             std::string&) {
            // An opened archive is known by its bare member name, which is also its key in the
            // map: inner.zip inside "top" is listed from archives["inner.zip"]. Names therefore
            // have to be unique over all levels.
            inner = member.name;
            opened.push_back(inner);
            return true;
        };
        reader.close = [this](const std::string& inner) { closed.push_back(inner); };
        return reader;
    }
};

TEST(ZipWalk, ReadsTheXmlMembersDownTheNestedArchivesWithinTheLimits) {
    const std::string tile = DemXmlText(Dem5aTile());
    Archives zips;
    zips.archives["top"] = {{"readme.txt", "words"},
                            {"a.XML", tile},
                            {"inner.zip", "(archive)"},
                            {"other.xml", "<html/>"}};
    zips.archives["inner.zip"] = {{"deep/b.xml", tile}};
    const ZipReader reader = zips.Reader();
    DemXmlBudget budget;
    std::vector<DemTile> tiles;
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(ReadZipTiles(reader, "top", "d.zip", budget, tiles, names, error)) << error;
    // The extension counts in either case, and a nested path is joined with slashes behind the
    // name given for display. other.xml has the right extension but is passed over without an
    // error, as its root is not that of a DEM.
    EXPECT_EQ(names, (std::vector<std::string>{"d.zip/a.XML", "d.zip/inner.zip/deep/b.xml"}));
    EXPECT_EQ(tiles.size(), 2u);
    // Each nested archive that was opened must be closed again. Only one is opened here, so the
    // order of closing is not put to the test.
    EXPECT_EQ(zips.closed, zips.opened);

    struct Case {
        std::vector<std::pair<std::string, std::string>> top;
        const char* error;
    };
    // The outer archive counts as the first level, so l4.zip is the fourth and l5.zip one too
    // many. In the corrupt file, column 15 is just past the 14 characters of the text.
    const Case cases[] = {
        {{{"readme.txt", "words"}}, "d.zip: the ZIP archive holds no DEM XML file"},
        {{{"a.xml", "damaged"}}, "d.zip/a.xml: cannot be read: damaged"},
        {{{"a.xml", "<Dataset><DEM>"}}, "d.zip/a.xml: corrupt DEM XML: line 1, column 15: "},
        {{{"l2.zip", ""}},
         "d.zip/l2.zip/l3.zip/l4.zip/l5.zip: ZIP archives nested more than 4 "
         "deep"},
    };
    zips.archives["l2.zip"] = {{"l3.zip", ""}};
    zips.archives["l3.zip"] = {{"l4.zip", ""}};
    zips.archives["l4.zip"] = {{"l5.zip", ""}};
    // The deepest archive holds a good tile, so only the depth can be the reason for the refusal.
    zips.archives["l5.zip"] = {{"a.xml", tile}};
    for (const Case& c : cases) {
        zips.archives["top"] = c.top;
        tiles.clear();
        names.clear();
        EXPECT_FALSE(ReadZipTiles(reader, "top", "d.zip", budget, tiles, names, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // Members are counted over all the archives of an input; sizes as the
    // archive tells them are checked before anything is read.
    zips.archives["top"].assign(MaxZipMembers, {"x.txt", ""});
    // 100000 text files and this archive make 100001 members: files that are not XML count as
    // well.
    zips.archives["top"].push_back({"inner.zip", ""});
    EXPECT_FALSE(ReadZipTiles(reader, "top", "d.zip", budget, tiles, names, error));
    EXPECT_EQ(error, "d.zip: more than 100000 members in its ZIP archives");
    // Only the listing is replaced. The reader kept from above knows no huge.xml and would fail
    // with "damaged", so the message about the size shows that no read was tried first.
    ZipReader large = reader;
    large.list = [](const std::string&, std::vector<ZipMember>& members) {
        members = {{"huge.xml", MaxDemXmlBytes + 1}};
    };
    EXPECT_FALSE(ReadZipTiles(large, "top", "d.zip", budget, tiles, names, error));
    EXPECT_EQ(error, "d.zip/huge.xml: larger than 256 MB, more than a DEM XML file holds");
    large.list = [](const std::string&, std::vector<ZipMember>& members) {
        members = {{"huge.zip", MaxNestedZipBytes + 1}};
    };
    EXPECT_FALSE(ReadZipTiles(large, "top", "d.zip", budget, tiles, names, error));
    EXPECT_EQ(error,
              "d.zip/huge.zip: larger than 256 MB, more than a ZIP archive inside another holds");
}

} // namespace
