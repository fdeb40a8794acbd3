/*
 * Builds a DEM tile document as one string from an XmlTile: a fixed preamble, the envelope, the
 * grid limits, one tuple line per point and a closing part with the start point. Parts that vary
 * are printed into one reused buffer and appended. The point loop calls tile.height, which has no
 * default, so a tile must set it unless no tuple is written.
 */
#include "tests/support/dem_xml_text.h"

#include <cmath>
#include <cstdio>

std::string DemXmlText(const XmlTile& tile) {
    char text[512];
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Dataset xmlns:gml=\"http://www.opengis.net/gml/3.2\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" gml:id=\"Dataset1\">\n"
                      "<gml:description>基盤地図情報メタデータ ID=fmdid:15-3101</gml:description>\n"
                      "<gml:name>基盤地図情報ダウンロードデータ（GML版）</gml:name>\n"
                      "<DEM gml:id=\"DEM001\">\n<fid>fgoid:10-00100-15-60101-53394547</fid>\n"
                      "<type>5mメッシュ（標高）</type>\n<mesh>53394547</mesh>\n"
                      "<coverage gml:id=\"DEM001-3\">\n<gml:boundedBy>\n";
    // Corners are written latitude first. The upper one is derived from the counts: 150 rows of
    // 0.2 seconds from 35.7 end 30/3600 of a degree further north, at 35.708333333.
    std::snprintf(text, sizeof text,
                  "<gml:Envelope srsName=\"%s\">\n<gml:lowerCorner>%.9f %.9f</gml:lowerCorner>\n"
                  "<gml:upperCorner>%.9f %.9f</gml:upperCorner>\n</gml:Envelope>\n",
                  tile.srsName.c_str(), tile.south, tile.west,
                  tile.south + tile.rows * tile.cellLat, tile.west + tile.columns * tile.cellLon);
    xml += text;
    // The high limits are the last indexes, not counts: 225 x 150 points give "224 149".
    std::snprintf(text, sizeof text,
                  "</gml:boundedBy>\n<gml:gridDomain>\n<gml:Grid gml:id=\"DEM001-4\" "
                  "dimension=\"2\">\n<gml:limits>\n<gml:GridEnvelope>\n<gml:low>0 0</gml:low>\n"
                  "<gml:high>%d %d</gml:high>\n</gml:GridEnvelope>\n</gml:limits>\n"
                  "<gml:axisLabels>x y</gml:axisLabels>\n</gml:Grid>\n</gml:gridDomain>\n",
                  tile.columns - 1, tile.rows - 1);
    xml += text;
    xml += "<gml:rangeSet>\n<gml:DataBlock>\n<gml:rangeParameters><QuantityList "
           "uom=\"DEM構成点\"></QuantityList></gml:rangeParameters>\n<gml:tupleList>\n";
    long written = 0;
    // Here i is a row-major index. With 225 columns, a start of x 3, y 2 begins at 453, and 453 %
    // 225 and 453 / 225 give 3 and 2 back. A tupleCount of 0 writes no tuple, and one too large
    // stops at the last point.
    for (long i = static_cast<long>(tile.startY) * tile.columns + tile.startX;
         i < static_cast<long>(tile.columns) * tile.rows &&
         (tile.tupleCount < 0 || written < tile.tupleCount);
         ++i, ++written) {
        const double h =
            tile.height(static_cast<int>(i % tile.columns), static_cast<int>(i / tile.columns));
        if (std::isnan(h)) {
            xml += "データなし,-9999.\n";
        } else {
            std::snprintf(text, sizeof text, "地表面,%.2f\n", h);
            xml += text;
        }
    }
    std::snprintf(text, sizeof text,
                  "</gml:tupleList>\n</gml:DataBlock>\n</gml:rangeSet>\n<gml:coverageFunction>\n"
                  "<gml:GridFunction>\n<gml:sequenceRule order=\"+x-y\">Linear</gml:sequenceRule>\n"
                  "<gml:startPoint>%d %d</gml:startPoint>\n</gml:GridFunction>\n"
                  "</gml:coverageFunction>\n</coverage>\n</DEM>\n</Dataset>\n",
                  tile.startX, tile.startY);
    xml += text;
    return xml;
}

XmlTile Dem5aTile() {
    XmlTile tile;
    tile.south = 35.7;
    tile.west = 139.7125;
    // Heights run from -17.25 at x 0, y 149 to 132 at x 224, y 0, so the tile also covers values
    // below zero.
    tile.height = [](int x, int y) { return 20.0 + 0.5 * x - 0.25 * y; };
    return tile;
}
