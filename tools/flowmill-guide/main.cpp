// flowmill-guide render SOURCE.html GUIDE.pdf PAGES: renders the user guide and its page table.
// flowmill-guide install GUIDE.pdf PAGES [PROGRAMFOLDER]: writes the page table, the guide's date,
// the version server's settings and the paths of the programs in PROGRAMFOLDER into FlowmillV2's
// system-scope settings (the install step, as root; run again to repair them).
#include "platform/SettingsStore.h"
#include "services/UserGuide.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool render = argc == 5 && std::strcmp(argv[1], "render") == 0;
    const bool install = (argc == 4 || argc == 5) && std::strcmp(argv[1], "install") == 0;
    if (!render && !install) {
        std::fprintf(stderr, "usage: flowmill-guide render SOURCE.html GUIDE.pdf PAGES | install GUIDE.pdf PAGES [PROGRAMFOLDER]\n");
        return 2;
    }
    if (render) {
        QFile source(QString::fromLocal8Bit(argv[2]));
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "flowmill-guide: cannot read %s\n", argv[2]);
            return 1;
        }
        const std::vector<HelpPageEntry> pages =
            renderUserGuide(QString::fromUtf8(source.readAll()), QString::fromLocal8Bit(argv[3]));
        if (pages.empty() || !writeHelpPageTable(QString::fromLocal8Bit(argv[4]), pages)) {
            std::fprintf(stderr, "flowmill-guide: cannot write %s or %s\n", argv[3], argv[4]);
            return 1;
        }
        return 0;
    }
    const std::vector<HelpPageEntry> pages = readHelpPageTable(QString::fromLocal8Bit(argv[3]));
    if (pages.empty()) {
        std::fprintf(stderr, "flowmill-guide: no page table in %s\n", argv[3]);
        return 1;
    }
    const QString folder = argc == 5 ? QString::fromLocal8Bit(argv[4]) : QString();
    const QString error = installSystemSettings(QString::fromLocal8Bit(argv[2]), pages, folder);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "flowmill-guide: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(platform::SettingsStore(QStringLiteral("FlowmillV2"),
                                                           platform::SettingsStore::Scope::System).fileName()));
    return 0;
}
