// One frame drawn by several threads into layers with coverage masks, merged
// in walk order, each thread merging a band of the rows (see
// layered_drawing.h).
#include "viewer/render/layered_drawing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#if !defined(__EMSCRIPTEN__)
#include <atomic>
#include <thread>
#endif

int64_t DrawingClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#if defined(__EMSCRIPTEN__)

// The page draws on its one thread.
void DrawInLayers(RasterTarget& target, VertexRows& rows, const LineWalk& w, int32_t from,
                  int32_t end, int32_t, DrawLines draw) {
    draw(target, rows, w, from, end);
}

void EndDrawingThreads() {}

#else

namespace {

// The renderers set the draw colour only to a colour in both bytes (c times
// 257), so a layer whose draw colour is still this one afterwards set none.
constexpr uint16_t UnsetDrawColor = 0x0001;

// Bytes of a layer: a frame segment's 64 KB and the row past its end that a
// row offset near its top reaches.
constexpr size_t LayerBytes = 65536 + 320;

// A layer of one drawing thread: its frame, the coverage of what it wrote,
// its raster target over them and the surface's two lines.
struct DrawingLayer {
    std::vector<uint8_t> frame = std::vector<uint8_t>(LayerBytes, 0);
    std::vector<uint8_t> coverage = std::vector<uint8_t>(LayerBytes, 0);
    RasterTarget target;
    VertexRows rows;
};

// What the threads draw in one frame: the same walk and draw for all, a range
// of lines, a target and rows each.
struct FrameJob {
    DrawLines draw = nullptr;
    LineWalk walk = {};
    int32_t first[MaxDrawingThreads] = {};
    int32_t end[MaxDrawingThreads] = {};
    RasterTarget* targets[MaxDrawingThreads] = {};
    VertexRows* rows[MaxDrawingThreads] = {};
};

// The drawing threads and their layers. Thread 0 is the caller's, which draws
// the first range into the frame itself.
struct DrawingThreads {
    int32_t count = 1;
    std::vector<DrawingLayer> layers; // for threads 1..count - 1
    VertexRows firstRows;             // thread 0's
    std::vector<std::thread> workers;
    FrameJob job;
    std::atomic<uint32_t> frame{0};  // moves on for every job, and to end
    std::atomic<int32_t> drawing{0}; // threads still drawing their range
    std::atomic<int32_t> pending{0}; // workers still drawing or merging
    bool ending = false;
    // When each thread began and ended its range, and what each line cost in
    // the frames before (by line, for a walk of costedLines lines): what
    // splits the next frame.
    int64_t rangeEnds[MaxDrawingThreads] = {};
    std::vector<double> lineCosts;
    int32_t costedLines = 0;

    ~DrawingThreads() { Stop(); }

    void Stop() {
        if (workers.empty()) {
            return;
        }
        ending = true;
        frame.fetch_add(1, std::memory_order_release);
        frame.notify_all();
        for (std::thread& worker : workers) {
            worker.join();
        }
        workers.clear();
        ending = false;
        count = 1;
    }
};

DrawingThreads Threads;

// Waits until the atomic leaves the value: spinning for a while first (some
// hundred microseconds), as the next frame or the last range usually comes
// within them, then asleep.
template <typename T> void AwaitChange(const std::atomic<T>& value, T old) {
    for (int32_t spin = 0; spin < 200000; ++spin) {
        if (value.load(std::memory_order_acquire) != old) {
            return;
        }
    }
    while (value.load(std::memory_order_acquire) == old) {
        value.wait(old, std::memory_order_acquire);
    }
}

void RunRange(int32_t t) {
    const FrameJob& job = Threads.job;
    job.draw(*job.targets[t], *job.rows[t], job.walk, job.first[t], job.end[t]);
    Threads.rangeEnds[t] = DrawingClock();
}

// Waits until the counter of threads comes down to 0.
void AwaitNone(const std::atomic<int32_t>& counter) {
    for (int32_t left = counter.load(std::memory_order_acquire); left != 0;
         left = counter.load(std::memory_order_acquire)) {
        AwaitChange(counter, left);
    }
}

// The layers' pixels over the target's wherever a layer wrote, in walk
// order, for the target's rows first..end - 1, in 64-bit words (the coverage
// bytes are 0 or 0xFF); the coverage is cleared for the next frame.
void MergeRows(RasterTarget& target, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const uint16_t at = target.RowOffsetTable[y];
        uint8_t* const to = target.FrameSegment + at;
        for (int32_t t = 1; t < Threads.count; ++t) {
            DrawingLayer& layer = Threads.layers[static_cast<size_t>(t - 1)];
            const uint8_t* const from = layer.frame.data() + at;
            uint8_t* const covered = layer.coverage.data() + at;
            for (int32_t x = 0; x < 320; x += 8) {
                uint64_t mine;
                uint64_t theirs;
                uint64_t mask;
                std::memcpy(&mine, to + x, 8);
                std::memcpy(&theirs, from + x, 8);
                std::memcpy(&mask, covered + x, 8);
                mine = (mine & ~mask) | (theirs & mask);
                std::memcpy(to + x, &mine, 8);
            }
            std::memset(covered, 0, 320);
        }
    }
}

// Thread t's range drawn: once every thread's is, thread t merges its share
// of the frame's rows (a band of them, every layer in walk order).
void DrawAndMerge(int32_t t) {
    RunRange(t);
    if (Threads.drawing.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Threads.drawing.notify_all();
    }
    AwaitNone(Threads.drawing);
    MergeRows(*Threads.job.targets[0], 200 * t / Threads.count, 200 * (t + 1) / Threads.count);
}

// Thread t's loop, from the job count before its first job.
void Worker(int32_t t, uint32_t seen) {
    for (;;) {
        AwaitChange(Threads.frame, seen);
        seen = Threads.frame.load(std::memory_order_acquire);
        if (Threads.ending) {
            return;
        }
        DrawAndMerge(t);
        if (Threads.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Threads.pending.notify_one();
        }
    }
}

void StartThreads(int32_t count) {
    Threads.Stop();
    Threads.count = count;
    Threads.layers.resize(static_cast<size_t>(count - 1));
    for (int32_t t = 1; t < count; ++t) {
        Threads.workers.emplace_back(Worker, t, Threads.frame.load(std::memory_order_acquire));
    }
}

// Splits lines from..end - 1 into `count` ranges of about equal cost, by the
// costs of the frames before (every line alike when there are none).
void SplitLines(int32_t from, int32_t end, int32_t count) {
    FrameJob& job = Threads.job;
    if (Threads.costedLines != end) {
        Threads.lineCosts.assign(static_cast<size_t>(end), 1.0);
        Threads.costedLines = end;
    }
    const std::vector<double>& costs = Threads.lineCosts;
    double total = 0.0;
    for (int32_t line = from; line < end; ++line) {
        total += costs[static_cast<size_t>(line)];
    }
    double sum = 0.0;
    int32_t line = from;
    for (int32_t t = 0; t < count; ++t) {
        job.first[t] = line;
        const double goal = total * (t + 1) / count;
        while (line < end &&
               (t == count - 1 || sum + costs[static_cast<size_t>(line)] / 2 < goal)) {
            sum += costs[static_cast<size_t>(line)];
            ++line;
        }
        job.end[t] = line;
    }
}

// What this frame's lines cost: each range's time spread evenly over its
// lines, half and half with what the frames before found, so that the split
// settles rather than swings. Reading a clock for every line would cost more
// than it spares on some machines.
void KeepLineCosts(int64_t start) {
    for (int32_t t = 0; t < Threads.count; ++t) {
        const int32_t first = Threads.job.first[t];
        const int32_t end = Threads.job.end[t];
        if (end <= first) {
            continue;
        }
        const double each =
            static_cast<double>(std::max<int64_t>(Threads.rangeEnds[t] - start, 1)) / (end - first);
        for (int32_t i = first; i < end; ++i) {
            double& cost = Threads.lineCosts[static_cast<size_t>(i)];
            cost = (cost + each) / 2;
        }
    }
}

} // namespace

void DrawInLayers(RasterTarget& target, VertexRows& rows, const LineWalk& w, int32_t from,
                  int32_t end, int32_t threads, DrawLines draw) {
    threads = std::clamp(threads, 1, MaxDrawingThreads);
    if (threads == 1) {
        draw(target, rows, w, from, end);
        return;
    }
    if (Threads.count != threads) {
        StartThreads(threads);
    }
    FrameJob& job = Threads.job;
    job.draw = draw;
    job.walk = w;
    SplitLines(from, end, threads);
    // The first range into the target itself, the rest into the layers; the
    // last with the caller's rows, so that they end as one thread leaves them.
    job.targets[0] = &target;
    job.rows[0] = &Threads.firstRows;
    for (int32_t t = 1; t < threads; ++t) {
        DrawingLayer& layer = Threads.layers[static_cast<size_t>(t - 1)];
        layer.target = target;
        layer.target.FrameSegment = layer.frame.data();
        layer.target.CoverageSegment = layer.coverage.data();
        layer.target.DrawColor = UnsetDrawColor;
        job.targets[t] = &layer.target;
        job.rows[t] = t == threads - 1 ? &rows : &layer.rows;
    }
    const int64_t start = DrawingClock();
    Threads.drawing.store(threads, std::memory_order_release);
    Threads.pending.store(threads - 1, std::memory_order_release);
    Threads.frame.fetch_add(1, std::memory_order_acq_rel);
    Threads.frame.notify_all();
    DrawAndMerge(0);
    AwaitNone(Threads.pending);
    for (int32_t t = 1; t < threads; ++t) {
        const DrawingLayer& layer = Threads.layers[static_cast<size_t>(t - 1)];
        if (layer.target.DrawColor != UnsetDrawColor) {
            target.DrawColor = layer.target.DrawColor;
        }
    }
    KeepLineCosts(start);
}

void EndDrawingThreads() {
    Threads.Stop();
}

#endif
