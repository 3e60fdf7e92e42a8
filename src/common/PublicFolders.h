// The public data folders of both windowed programs (the design's %PUBLIC%\Orvane\...): under
// $XDG_DATA_HOME (default ~/.local/share). Any thread.
#pragma once
#include <string>

struct PublicFolders {
    std::string orvane;          // <data>/Orvane
    std::string productDir;      // g_PublicProductDir: <data>/Orvane/Flowmill V2
    std::string contextFiles;    // g_ContextFilesDir: productDir + "/Flowmill V2 Files"
    std::string scenarioFiles;   // g_ScenarioFilesDir: productDir + "/Automation Tool Files"
};

// The folders for the current environment; all empty when neither XDG_DATA_HOME nor HOME is
// set to an absolute path.
PublicFolders publicFolders();

// Creates the folders, parents before children; a folder that exists is no error. False when
// one could not be created (the design reports nothing).
bool createPublicFolders(const PublicFolders& folders);
