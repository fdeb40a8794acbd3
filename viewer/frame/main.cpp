// terrview: the program entry.
#include <vector>

#include "viewer/frame/program.h"
#include "viewer/host/host.h"

int main(int argc, char** argv) {
    const int status = HostTakeOptions(argc, argv);
    if (status >= 0) {
        return status;
    }
    // With --dem FILE, the imported map comes first, in place of MAPFILE.
    std::vector<char*> arguments(argv, argv + argc);
    const int imported = HostImportDem(arguments);
    if (imported >= 0) {
        return imported;
    }
    const int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    const int ended = RunTerrview(count, arguments.data());
    HostCloseImportedDem();
    HostEndTerminalLine();
    return ended;
}
