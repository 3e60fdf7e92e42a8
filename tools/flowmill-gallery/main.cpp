// flowmill-gallery OUTDIR: renders every custom control in its main states into OUTDIR/<control>-<state>.png.
#include "Gallery.h"

#include "widgets/Look.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: flowmill-gallery OUTDIR\n");
        return 2;
    }
    // Without a display the pictures are drawn offscreen; they are the same pixels either way.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    controls::applyLook(app);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "flowmill-gallery: cannot create %s\n", argv[1]);
        return 1;
    }
    const int written = gallery::renderAll(outDir);
    if (written < 0) {
        return 1;
    }
    std::printf("%d pictures in %s\n", written, qPrintable(QDir(outDir).absolutePath()));
    return 0;
}
