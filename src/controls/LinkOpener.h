// Opening the targets of the HTML label's links. The target comes from outside text, so only
// a clean http or https URL is handed to the desktop (never to a shell or a command line).
#pragma once
#include <QString>

// True when `target` is an absolute http/https URL with a host that parses in strict mode and
// holds no blank, quote, backslash or control character. Pure; any thread.
bool isOpenableLink(const QString& target);

// Opens `target` through QDesktopServices when isOpenableLink allows it; "APP:" commands and
// every other target open nothing. Returns whether the desktop accepted it. GUI thread.
bool openLink(const QString& target);
