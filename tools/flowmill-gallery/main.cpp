// flowmill-gallery [--check-captions] OUTDIR: renders every custom control in its main states into
// OUTDIR/<control>-<state>.png. With --check-captions it also reports every caption that a page or
// dialog cuts and then ends with 3.
#include "Gallery.h"

#include "widgets/Look.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool checkCaptions = argc == 3 && std::strcmp(argv[1], "--check-captions") == 0;
    if (argc != 2 && !checkCaptions) {
        std::fprintf(stderr, "usage: flowmill-gallery [--check-captions] OUTDIR\n");
        return 2;
    }
    // Without a display the pictures are drawn offscreen; they are the same pixels either way.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    controls::applyLook(app);
    const char* outArg = argv[argc - 1];
    const QString outDir = QString::fromLocal8Bit(outArg);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "flowmill-gallery: cannot create %s\n", outArg);
        return 1;
    }
    int cut = 0;
    const int written = gallery::renderAll(outDir, checkCaptions, &cut);
    if (written < 0) {
        return 1;
    }
    std::printf("%d pictures in %s\n", written, qPrintable(QDir(outDir).absolutePath()));
    if (cut > 0) {
        std::fprintf(stderr, "flowmill-gallery: %d cut captions\n", cut);
        return 3;
    }
    return 0;
}
