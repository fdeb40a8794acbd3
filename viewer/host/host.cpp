// The host's entry points that hand their work to the run (options, the DEM
// import) and to the emulated PC (the terminal line).
#include "viewer/host/host.h"

#include <string>

#include "common/port_note.h"
#include "viewer/pc/machine.h"
#include "viewer/run/dem_import.h"
#include "viewer/run/options.h"
#include "viewer/vector_targets.h"

int HostTakeOptions(int& argc, char** argv) {
    // The vector target first, once, before anything runs a vector path.
    std::string why;
    if (!ApplyVectorTargetSwitch(why)) {
        PortNote("%s", why.c_str());
        return 2;
    }
    return TakePortOptions(argc, argv);
}

int HostDrawThreads() {
    return DrawThreads();
}

int HostImportDem(std::vector<char*>& arguments) {
    if (Options.demPath.empty()) {
        return -1;
    }
    const int refused = RefuseDemBesideMap(arguments);
    if (refused >= 0) {
        return refused;
    }
    const int checked = HostCheckFiles({});
    if (checked != 0) {
        return checked;
    }
    return ImportDem(arguments);
}

void HostCloseImportedDem() {
    CloseImportedDem();
}

void HostEndTerminalLine() {
    ConsoleEndTerminalLine();
}
