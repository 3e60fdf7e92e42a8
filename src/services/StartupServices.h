// What FlowmillV2's start-up installs and calls from the services: the help hooks
// (InstallHelpService), the new-version check before the main window
// (CheckForNewVersion(m_ProductVersion)) and, at exit, CloseHelpDocument.
#pragma once
#include "services/HelpService.h"
#include "services/VersionCheck.h"
