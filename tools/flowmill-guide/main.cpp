// flowmill-guide render SOURCE.html GUIDE.pdf PAGES: renders the user guide and its page table.
// flowmill-guide install GUIDE.pdf PAGES: writes the page table, the guide's date and the version
// server's settings into FlowmillV2's system-scope settings (the install step).
#include "services/UserGuide.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool render = argc == 5 && std::strcmp(argv[1], "render") == 0;
    const bool install = argc == 4 && std::strcmp(argv[1], "install") == 0;
    if (!render && !install) {
        std::fprintf(stderr, "usage: flowmill-guide render SOURCE.html GUIDE.pdf PAGES | install GUIDE.pdf PAGES\n");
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
    const QString error = installSystemSettings(QString::fromLocal8Bit(argv[2]), pages);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "flowmill-guide: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
