// The choice of vector target: Highway's detection of the processor, limited
// to one target when the switch or a test asks for it.
#include "viewer/vector_targets.h"

#include <cstdint>
#include <cstdlib>

#include <hwy/targets.h>

namespace {

struct TargetEntry {
    VectorTarget target;
    int64_t bits; // Highway's target bits; the scalar one is whichever baseline is built
    const char* name;
};

constexpr TargetEntry Entries[] = {
    {VectorTarget::Scalar, HWY_SCALAR | HWY_EMU128, "scalar"},
    {VectorTarget::Sse4, HWY_SSE4, "sse4"},
    {VectorTarget::Avx2, HWY_AVX2, "avx2"},
    {VectorTarget::Avx512, HWY_AVX3, "avx512"},
    {VectorTarget::Wasm, HWY_WASM, "wasm"},
};

// The targets this build holds that the processor runs, as Highway found
// them before any choice limited them.
int64_t TargetsHere() {
    static const int64_t bits = hwy::SupportedTargets() & HWY_TARGETS;
    return bits;
}

const TargetEntry& EntryOf(VectorTarget target) {
    for (const TargetEntry& entry : Entries) {
        if (entry.target == target) {
            return entry;
        }
    }
    return Entries[0];
}

bool Here(const TargetEntry& entry) {
    return (TargetsHere() & entry.bits) != 0;
}

VectorTarget Best() {
    VectorTarget best = VectorTarget::Scalar;
    for (const TargetEntry& entry : Entries) {
        best = Here(entry) ? entry.target : best;
    }
    return best;
}

VectorTarget& Chosen() {
    static VectorTarget chosen = Best();
    return chosen;
}

} // namespace

const char* VectorTargetName(VectorTarget target) {
    return EntryOf(target).name;
}

std::vector<VectorTarget> VectorTargetsHere() {
    std::vector<VectorTarget> targets;
    for (const TargetEntry& entry : Entries) {
        if (Here(entry)) {
            targets.push_back(entry.target);
        }
    }
    return targets;
}

VectorTarget CurrentVectorTarget() {
    return Chosen();
}

bool UseVectorTarget(VectorTarget target) {
    const TargetEntry& entry = EntryOf(target);
    if (!Here(entry)) {
        return false;
    }
    // Every target but this one left out of Highway's choice, which is made
    // again at once, so that no vector path makes it on its first call.
    hwy::DisableTargets(~(entry.bits & TargetsHere()));
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    Chosen() = target;
    return true;
}

bool ApplyVectorTargetSwitch(std::string& why) {
    const char* value = std::getenv(VectorTargetSwitch);
    if (value == nullptr || *value == '\0') {
        return UseVectorTarget(Best());
    }
    std::string known;
    std::string here;
    for (const TargetEntry& entry : Entries) {
        if ((HWY_TARGETS & entry.bits) == 0) {
            continue;
        }
        if (std::string(value) == entry.name) {
            if (UseVectorTarget(entry.target)) {
                return true;
            }
            for (VectorTarget target : VectorTargetsHere()) {
                here += std::string(here.empty() ? "" : ", ") + VectorTargetName(target);
            }
            why = std::string(VectorTargetSwitch) + "=" + value + ": this processor lacks " +
                  entry.name + " (it runs " + here + ")";
            return false;
        }
        known += std::string(known.empty() ? "" : ", ") + entry.name;
    }
    why = std::string(VectorTargetSwitch) + "=" + value + ": no such vector target (" + known + ")";
    return false;
}
