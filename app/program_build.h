#pragma once

// What differs between the programs of the build tree and the installed
// ones. The same sources are linked twice: with program_build.cpp built for
// the build tree, and built for installation.

#include <string>

namespace quintar {

// The version of CMakeLists.txt, e.g. "2.0.0".
std::string ProgramVersion();

// The demo catalogue of the build tree, for the "VB" rule; empty in an
// installed program, which carries no path of the build tree.
std::string DevelopmentDataDirectory();

} // namespace quintar
