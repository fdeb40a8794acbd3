// terrview: the program entry.
#include "viewer/frame/program.h"
#include "viewer/platform/host.h"

int main(int argc, char** argv) {
    const int status = HostTakeOptions(argc, argv);
    if (status >= 0) {
        return status;
    }
    const int ended = RunTerrview(argc, argv);
    HostEndTerminalLine();
    return ended;
}
