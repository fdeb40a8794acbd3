// The parts of a coordinate system the page reads from its WKT (the import
// core's crs_wkt.h: gdal3.js has no functions for them) are the systems
// demconv asks OGR for: the horizontal part of a compound system, the
// geographic system it is based on, the unit of its vertical part.
#include <string>

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include "importer/core/crs_wkt.h"

namespace {

OGRSpatialReferenceH FromText(const std::string& text) {
    OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
    EXPECT_EQ(OSRSetFromUserInput(crs, text.c_str()), OGRERR_NONE) << text;
    return crs;
}

std::string Wkt(OGRSpatialReferenceH crs) {
    char* wkt = nullptr;
    OSRExportToWkt(crs, &wkt);
    const std::string text = wkt != nullptr ? wkt : "";
    CPLFree(wkt);
    return text;
}

TEST(CrsWkt, ThePageFindsWhatOgrFinds) {
    for (const char* name : {"EPSG:4326", "EPSG:6668", "EPSG:32633", "EPSG:3857", "EPSG:4269+5703",
                             "EPSG:26916+5703", "EPSG:26916+6360", "EPSG:7415", "EPSG:2193+7839"}) {
        SCOPED_TRACE(name);
        OGRSpatialReferenceH own = FromText(name);
        const std::string wkt = Wkt(own);
        ASSERT_FALSE(wkt.empty());
        const bool compound = OSRIsCompound(own) != 0;
        EXPECT_EQ(WktIsCompound(wkt), compound);
        OGRSpatialReferenceH horizontal = OSRClone(own);
        OSRStripVertical(horizontal);
        OGRSpatialReferenceH pageHorizontal = FromText(WktHorizontal(wkt));
        EXPECT_TRUE(OSRIsSame(pageHorizontal, horizontal));
        OGRSpatialReferenceH geographic =
            OSRIsGeographic(horizontal) ? OSRClone(horizontal) : OSRCloneGeogCS(horizontal);
        OGRSpatialReferenceH pageGeographic = FromText(WktGeographic(wkt));
        EXPECT_TRUE(OSRIsSame(pageGeographic, geographic));
        char* unit = nullptr;
        EXPECT_DOUBLE_EQ(WktVerticalMetres(wkt),
                         compound ? OSRGetTargetLinearUnits(own, "VERT_CS", &unit) : 0.0);
        for (OGRSpatialReferenceH crs :
             {own, horizontal, pageHorizontal, geographic, pageGeographic}) {
            OSRDestroySpatialReference(crs);
        }
    }
}

} // namespace
