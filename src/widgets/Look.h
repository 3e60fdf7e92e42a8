// The look every window of the programs shares: Fusion style, Windows system colours, designed fonts.
#pragma once

class QApplication;

namespace controls {

// Forces the Fusion style (the same pixels on every desktop), the system-colour palette and the
// dialog font on the application, and registers the font substitutions. GUI thread, once at start.
void applyLook(QApplication& app);

}  // namespace controls
