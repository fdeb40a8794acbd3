// demconv: real digital elevation models into mesh map files for terrview.
#include <new>

#include "common/port_note.h"
#include "importer/command_line.h"
#include "importer/import.h"

int main(int argc, char** argv) {
    SetProgramName("demconv");
    ImportSettings settings;
    const int status = ReadImportCommandLine(argc, argv, settings);
    if (status >= 0) {
        return status;
    }
    try {
        return RunImport(settings);
    } catch (const std::bad_alloc&) {
        return EndOutOfMemory();
    }
}
