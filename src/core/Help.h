// Help pages by key ("HELP-MENU", ...): every help button calls ShowHelpPage, and the program
// installs the viewer that opens the user guide at that page. GUI thread.
#pragma once
#include <functional>

using HelpHook = std::function<void(const char* key)>;

// Installs the viewer (an empty hook: none); returns the previous one.
HelpHook SetHelpHook(HelpHook hook);

// Opens the user guide at `key`; nothing happens while no viewer is installed.
void ShowHelpPage(const char* key);
