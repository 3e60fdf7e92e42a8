// The checkout and build folders, for tests that start the programs or read source files. Found
// at run time from the test binary's own place, so that no compiled text names a folder and a
// test compiles alike in every clone (the compiler cache then serves them all).
#pragma once

#include <string>

namespace fmtest {

// The build folder: the nearest folder above the running binary that holds CMakeCache.txt.
const std::string& buildDir();
// The checkout that build was configured from.
const std::string& sourceDir();

// `relative` below the build folder or the checkout.
std::string buildPath(const std::string& relative);
std::string sourcePath(const std::string& relative);

// The three programs as built, side by side with their documents in bin/.
inline std::string flowmillProgram() { return buildPath("bin/FlowmillV2"); }
inline std::string reruzozizProgram() { return buildPath("bin/Reruzoziz"); }
inline std::string uplifterProgram() { return buildPath("bin/Uplifter"); }

}  // namespace fmtest
