// The end of the desktop session (SIGTERM) for the modal loops: every dialog and message box open
// is answered as its way out, and every one that opens afterwards is answered as soon as it shows,
// so that no nested loop keeps the program alive. GUI thread only.
#pragma once

class QDialog;
class QWidget;

namespace widgets {

// From now on, answers every modal dialog except `keep` (the main window, which closes its own
// way) and its parents: a message box by its No button, else Cancel, else its escape button, else
// its only button; any other dialog by reject(). Nothing that saves is ever chosen. Repeated calls
// only answer the boxes open again.
void beginSessionEnd(const QWidget* keep = nullptr);

// True once beginSessionEnd was called (for the life of the process).
bool sessionEnding();

// Answers `dialog` as above, now. Does nothing to `keep` of beginSessionEnd.
void answerForSessionEnd(QDialog* dialog);

// Forgets the session end (tests, which run several cases in one process).
void resetSessionEndForTests();

}  // namespace widgets
