// FG-GML DEM XML documents written by the tests.
#pragma once

#include <functional>
#include <string>

// An FG-GML DEM XML tile: columns x rows points of cellLat x cellLon degrees
// from its south-west corner; height(x, y) in metres for the points from
// start on (y counts rows from the north), or NaN for a "データなし" point;
// tupleCount < 0: every point to the end, else only that many tuples.
struct XmlTile {
    double south = 0.0, west = 0.0;
    double cellLat = 0.2 / 3600.0, cellLon = 0.2 / 3600.0;
    int columns = 225, rows = 150;
    int startX = 0, startY = 0;
    long tupleCount = -1;
    std::string srsName = "fguuid:jgd2011.bl";
    std::function<double(int x, int y)> height;
};
std::string DemXmlText(const XmlTile& tile);

// A DEM5A tile of mesh 53394547: 225 x 150 points of 0.2" from 35.7 N,
// 139.7125 E, heights rising eastwards and falling southwards.
XmlTile Dem5aTile();
