#include "converter/command_line.h"

int main(int argc, char** argv) {
    return GridconvMain(argc, argv);
}
