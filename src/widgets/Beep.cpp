/*
 * Sounds the controls' beep through one replaceable hook shared by the whole process, with Qt's
 * own beep while the hook is empty.
 */
#include "widgets/Beep.h"

#include <QApplication>

namespace controls {

namespace {
BeepHook& currentHook() {
    static BeepHook hook;
    return hook;
}
}  // namespace

void simpleBeep() {
    if (const BeepHook& hook = currentHook()) {
        hook();
    } else {
        QApplication::beep();
    }
}

BeepHook setBeepHook(BeepHook hook) {
    BeepHook old = std::move(currentHook());
    currentHook() = std::move(hook);
    return old;
}

}  // namespace controls
