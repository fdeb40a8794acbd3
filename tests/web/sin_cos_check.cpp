// Prints digests of the viewer's sines and cosines (Sine and Cosine) for every
// set of angles the viewer takes, so that the web build (run by Node) and the
// native build can be compared.
#include <cstdio>

#include "tests/third_party/viewer_angles.h"
#include "third_party/libc_sin_cos/sin_cos.h"

int main() {
    for (const AngleSet set : AngleSets) {
        std::printf("%s %016llx\n", AngleSetName(set),
                    static_cast<unsigned long long>(AngleSetDigest(set, Sine, Cosine)));
    }
    return 0;
}
