#include "widgets/ProgramIcons.h"


// The resources live in a static library: registered by hand, once, before the first use.
static void registerProgramIcons() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(ProgramIcons);
        return true;
    }();
    (void)registered;
}

namespace controls {

QIcon programIcon() {
    registerProgramIcons();
    return QIcon(QStringLiteral(":/icons/program.svg"));
}

QIcon toolbarIcon(const QString& name) {
    registerProgramIcons();
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

}  // namespace controls
