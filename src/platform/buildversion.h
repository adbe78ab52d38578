#pragma once
// Which build this is: "4.5+g1a2b3c4" built from a git checkout at that
// commit, "4.5+g1a2b3c4+dirty" when its files had changes, "4.5" from an
// export without git. Defined in a file the build writes at every build
// (cmake/BuildVersion.cmake), in the library buildversion: only the programs
// that show it (the tools, the Python module, the workbench) link it, so a
// new commit relinks them and rebuilds nothing else.
namespace sx {

const char* BuildVersion();

} // namespace sx
