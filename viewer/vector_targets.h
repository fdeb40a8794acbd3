// The vector targets the hot loops are built for, and the one switch that
// picks among them. Each vector path (the line projection, the point walk,
// the band pass, the shading's look-ups, the loader's field reader) is
// written once with Highway's operations and built for every target below;
// Highway's dynamic dispatch runs the best one this processor has. Beside
// each stands its plain reference, which is what the scalar target runs. All
// of them do the same exact operations, so every target gives the same
// pictures.
//
// A file with vector code includes Highway's foreach_target.h and
// highway.h, and gives each of its vector functions a body for every target;
// under VECTOR_TARGET_IS_PLAIN the body calls the plain reference.
#pragma once

#include <string>
#include <vector>

// The targets a build can hold: the plain references, SSE4 (with SSSE3 and
// the rest below it), AVX2 (with FMA, BMI2, F16C), AVX-512 (F, VL, DQ, BW)
// and WebAssembly's SIMD128 (the page's only target).
enum class VectorTarget { Scalar, Sse4, Avx2, Avx512, Wasm };

// The switch: an environment variable read once when the program starts.
inline constexpr const char* VectorTargetSwitch = "TERRVIEW_SIMD";

// "scalar", "sse4", "avx2", "avx512", "wasm".
const char* VectorTargetName(VectorTarget target);

// The targets of this build that this processor runs, the scalar one first
// and the best last.
std::vector<VectorTarget> VectorTargetsHere();

// The target the vector paths run now: the best of VectorTargetsHere unless
// one was chosen.
VectorTarget CurrentVectorTarget();

// Runs every vector path on the target from now on; false (and nothing
// changes) when this build or processor has no such target. Not while
// another thread runs a vector path.
bool UseVectorTarget(VectorTarget target);

// Applies the switch (VectorTargetSwitch in the environment): unset or empty,
// the best target; otherwise the target it names. False, with why holding the
// reason, when it names no target or one this processor lacks.
bool ApplyVectorTargetSwitch(std::string& why);

// Inside a vector file's per-target code: whether the target being built is
// the scalar one, whose bodies call the plain references (Highway's SCALAR,
// or EMU128 where the compiler builds that in its place).
#define VECTOR_TARGET_IS_PLAIN (HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128)
