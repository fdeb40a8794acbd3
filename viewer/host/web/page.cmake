# terrview for the page (included by the top CMakeLists.txt in the web build):
# terrview.js makes one instance of the program per run (createTerrview), the
# frame loop runs inside Asyncify, which unwinds and rewinds only the direct
# calls from main down to the frame boundary's wait; terrview.data holds the
# sample terrain and the demo flight under /data.
set(TERRVIEW_SAMPLE_MAP "" CACHE FILEPATH "the sample terrain made by a native build")
if(NOT EXISTS "${TERRVIEW_SAMPLE_MAP}")
  message(FATAL_ERROR "TERRVIEW_SAMPLE_MAP must name the jacksboro.sem of a native build")
endif()

target_link_options(terrview PRIVATE
  -sENVIRONMENT=web
  -sMODULARIZE=1
  -sEXPORT_NAME=createTerrview
  -sASYNCIFY=1
  -sASYNCIFY_IGNORE_INDIRECT=1
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,stringToUTF8,lengthBytesUTF8
  -sEXPORTED_FUNCTIONS=_main,_malloc,_WebAskScreenshot,_WebAskClose,_WebLargestMapFile,_WebLargestPaletteFile,_WebKeyHelp
  "SHELL:--preload-file ${TERRVIEW_SAMPLE_MAP}@/data/jacksboro.sem"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data/demo-flight.txt@/data/demo-flight.txt")
set_target_properties(terrview PROPERTIES SUFFIX ".js")

# The check that the web build's sines and cosines are the native build's
# (scripts/web.sh --test runs it with Node and compares).
target_link_options(sin_cos_check PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0)
set_target_properties(sin_cos_check PROPERTIES SUFFIX ".js")

# The import core for the page's DEM import (dem_import.js, run by the page's
# worker beside its GDAL): importer/web on the import core, with zlib's
# minizip for ZIP archives.
set(TERRVIEW_MINIZIP_DIR "" CACHE PATH "zlib's contrib/minizip (unzip.c, ioapi.c)")
if(NOT EXISTS "${TERRVIEW_MINIZIP_DIR}/unzip.c")
  message(FATAL_ERROR "TERRVIEW_MINIZIP_DIR must hold zlib's minizip (unzip.c)")
endif()
find_package(ZLIB REQUIRED)
add_library(page_minizip STATIC ${TERRVIEW_MINIZIP_DIR}/unzip.c ${TERRVIEW_MINIZIP_DIR}/ioapi.c)
target_include_directories(page_minizip PUBLIC ${TERRVIEW_MINIZIP_DIR})
target_compile_definitions(page_minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(page_minizip PRIVATE -w)
target_link_libraries(page_minizip PUBLIC ZLIB::ZLIB)
add_executable(dem_import ${CMAKE_SOURCE_DIR}/importer/web/page_module.cpp)
target_link_libraries(dem_import PRIVATE import_core page_minizip)
target_link_options(dem_import PRIVATE
  -sENVIRONMENT=worker
  -sMODULARIZE=1
  -sEXPORT_NAME=createDemImport
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,UTF8ToString
  "-sEXPORTED_FUNCTIONS=_malloc,_free,_DemReset,_DemAddFile,_DemKindOf,_DemReadTiles,\
_DemTileInfo,_DemTileHeights,_DemTileName,_DemTilePieceCount,_DemTilePieceVrt,_DemTileVrt,\
_DemTileGroups,_DemCheckBeside,\
_DemRasterOpened,_DemPlanSource,_DemGeographic,_DemAddExtent,_DemUnprojectable,_DemChooseWindow,\
_DemWarpOptions,_DemWarpFailed,_DemGdalFailed,_DemMeshMap,_DemText,_DemTextLength,_DemNotes,\
_DemSummary,_DemError,_DemAllowedDrivers")
set_target_properties(dem_import PROPERTIES SUFFIX ".js")
