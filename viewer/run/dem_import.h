// terrview --dem FILE: the elevation model FILE imported by the demconv
// program into a mesh map file that the unchanged loader reads. terrview does
// not link GDAL itself: it runs demconv (the one beside terrview's own
// executable, else the first on PATH) as a program of its own.
#pragma once

#include <vector>

// With --dem FILE, a map file among the program's own arguments is refused:
// returns the exit status after a "terrview:" message, else -1.
int RefuseDemBesideMap(const std::vector<char*>& arguments);

// Runs demconv on the --dem FILE, with the window options given with it,
// writing the mesh map file to standard output, into a file that has no name
// on disk (so nothing is left on any path, even a crash), and puts a name the
// loader can open it by (/dev/fd/N) in front of the program's own arguments,
// as argv[1]. Returns -1 to go on, else the exit status after a "terrview:"
// message or demconv's own "demconv:" message.
int ImportDem(std::vector<char*>& arguments);

// Closes the imported map file, if there is one.
void CloseImportedDem();
