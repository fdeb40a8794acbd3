// Runs the raster back end on cases read from standard input, one per line,
// and prints one result line per case (see raster_check.py for the format).
//
//   init OFFSET                          row table and clip window
//   offset OFFSET                        FrameOffset for the cases that follow
//   clear BG                             ClearFrame
//   line BG COLOR x0 y0 x1 y1            ClearFrame, DrawLine
//   tri BG COLOR x1 y1 x2 y2 x3 y3       ClearFrame, FillTriangle
//   quadc BG COLOR x1 y1 .. x4 y4        ClearFrame, FillQuadClipped
//   quad BG COLOR x1 y1 .. x4 y4         ClearFrame, FillQuad
//   walk F|B x0 y0 x1 y1                 WalkEdge into one table
//   walkc F|B x0 y0 x1 y1                WalkEdgeClipped into one table
//   spans|spansc BG COLOR ytop ybot f0 b0 .. f201 b201
//
// A leading "D" on a frame case adds a second line with the hex dump of the
// 65,536-byte block. The block's tail beyond 64,000 bytes holds 0xEE.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "viewer/raster/edge_tables.h"
#include "viewer/raster/frame_buffer.h"
#include "viewer/raster/polygon_fill.h"

namespace {

uint8_t Block[65536];
constexpr int16_t kSentinelRow = -12345;

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

void PrintFrame(bool dump) {
    std::printf("crc %08x\n", Crc32(Block, sizeof Block));
    if (dump) {
        for (uint8_t b : Block) {
            std::printf("%02x", b);
        }
        std::printf("\n");
    }
}

void ResetTables() {
    for (int i = 0; i < 202; ++i) {
        ForwardEdgeTable[i] = kSentinelRow;
        BackwardEdgeTable[i] = kSentinelRow;
    }
}

void PrintTables(int16_t ret) {
    std::printf("ret %d F", ret);
    for (int i = 0; i < 202; ++i) {
        if (ForwardEdgeTable[i] != kSentinelRow) {
            std::printf(" %d:%d", i, ForwardEdgeTable[i]);
        }
    }
    std::printf(" B");
    for (int i = 0; i < 202; ++i) {
        if (BackwardEdgeTable[i] != kSentinelRow) {
            std::printf(" %d:%d", i, BackwardEdgeTable[i]);
        }
    }
    std::printf("\n");
}

int16_t Next(std::istringstream& in) {
    int v = 0;
    in >> v;
    return static_cast<int16_t>(v);
}

} // namespace

int main() {
    for (size_t i = 0; i < sizeof Block; ++i) {
        Block[i] = 0xEE;
    }
    FrameSegment = Block;
    FrameOffset = 0;
    InitRaster();

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        bool dump = false;
        if (!op.empty() && op[0] == 'D') {
            dump = true;
            op = op.substr(1);
        }
        if (op == "init") {
            uint16_t saved = FrameOffset;
            FrameOffset = static_cast<uint16_t>(Next(in));
            InitRaster();
            std::printf("rows");
            for (uint16_t r : RowOffsetTable) {
                std::printf(" %u", r);
            }
            std::printf(" clip %d %d %d %d\n", ClipWindow.xmin, ClipWindow.xmax, ClipWindow.ymin,
                        ClipWindow.ymax);
            FrameOffset = saved;
            InitRaster();
            continue;
        }
        if (op == "offset") {
            FrameOffset = static_cast<uint16_t>(Next(in));
            InitRaster();
            std::printf("offset %u\n", FrameOffset);
            continue;
        }
        if (op == "walk" || op == "walkc") {
            std::string which;
            in >> which;
            int16_t* table = which == "F" ? ForwardEdgeTable : BackwardEdgeTable;
            int16_t x0 = Next(in), y0 = Next(in), x1 = Next(in), y1 = Next(in);
            ResetTables();
            int16_t ret = op == "walk" ? WalkEdge(table, x0, y0, x1, y1)
                                       : WalkEdgeClipped(x0, y0, x1, y1, table);
            PrintTables(ret);
            continue;
        }
        BackgroundColor = static_cast<uint16_t>(Next(in));
        ClearFrame();
        if (op == "clear") {
            PrintFrame(dump);
            continue;
        }
        DrawColor = static_cast<uint16_t>(Next(in));
        int16_t v[8] = {};
        if (op == "line") {
            for (int i = 0; i < 4; ++i) {
                v[i] = Next(in);
            }
            LineX0 = v[0];
            LineY0 = v[1];
            LineX1 = v[2];
            LineY1 = v[3];
            DrawLine();
            if (LineX0 != v[0] || LineY0 != v[1] || LineX1 != v[2] || LineY1 != v[3]) {
                std::printf("endpoints changed ");
            }
        } else if (op == "tri") {
            for (int i = 0; i < 6; ++i) {
                v[i] = Next(in);
            }
            FillTriangle(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (op == "quadc" || op == "quad") {
            for (int i = 0; i < 8; ++i) {
                v[i] = Next(in);
            }
            if (op == "quad") {
                FillQuad(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            } else {
                FillQuadClipped(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            }
        } else if (op == "spans" || op == "spansc") {
            int16_t ytop = Next(in), ybottom = Next(in);
            for (int i = 0; i < 202; ++i) {
                ForwardEdgeTable[i] = Next(in);
                BackwardEdgeTable[i] = Next(in);
            }
            if (op == "spans") {
                FillSpans(ytop, ybottom);
            } else {
                FillSpansClipped(ytop, ybottom);
            }
        } else {
            std::printf("unknown %s\n", op.c_str());
            continue;
        }
        PrintFrame(dump);
    }
    return 0;
}
