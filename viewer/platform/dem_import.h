// terrview --dem FILE: the elevation model FILE imported by the demconv
// program into a mesh map file that the unchanged loader reads. terrview does
// not link GDAL itself: it runs demconv (the one beside terrview's own
// executable, else the first on PATH) as a program of its own.
#pragma once

#include <vector>

// Without --dem, returns -1 and changes nothing. With --dem FILE: checks the
// script and the output files first, runs demconv with its defaults on FILE
// into a temporary file, opens that and removes its name at once (so it is
// gone on every path, even a crash), and puts a name the loader can open it
// by (/dev/fd/N) in front of the program's own arguments, as argv[1]. Returns
// -1 to go on, else the exit status after a "terrview:" message or demconv's
// own "demconv:" message.
int HostImportDem(std::vector<char*>& arguments);

// Closes the imported map file, if there is one.
void HostCloseImportedDem();
