// gridconv's entry: the whole program is GridconvMain.
#include "converter/command_line.h"

int main(int argc, char** argv) {
    return GridconvMain(argc, argv);
}
