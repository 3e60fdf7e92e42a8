// The programs' own icons, drawn as SVG resources: the window icon every program shows, and the
// pictures of the automation tool's toolbar buttons. GUI thread.
#pragma once
#include <QIcon>
#include <QString>

namespace controls {

// The window icon of the programs.
QIcon programIcon();
// A toolbar picture by name: "new", "open", "save", "cut", "copy", "paste-before",
// "paste-after", "about".
QIcon toolbarIcon(const QString& name);

}  // namespace controls
