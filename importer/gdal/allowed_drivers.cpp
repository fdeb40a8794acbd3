// The raster formats demconv opens (and the page's GDAL, which compiles this
// file without GDAL): those whose files read only themselves and the files of
// their own name beside them.
#include "importer/gdal/gdal_import.h"

const std::vector<std::string>& AllowedRasterDrivers() {
    static const std::vector<std::string> Drivers = {
        "GTiff",   "SRTMHGT", "AAIGrid", "GRASSASCIIGrid", "AIG",  "DTED", "JDEM",
        "USGSDEM", "GSAG",    "GSBG",    "GS7BG",          "EHdr", "ENVI", "SAGA",
        "BT",      "XYZ",     "ZMap",    "SIGDEM",
    };
    return Drivers;
}
