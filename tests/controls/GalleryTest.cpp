// flowmill-gallery as a real process without a display: it picks the offscreen platform itself.
#include "TestPaths.h"
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Gallery, RendersEveryStateWithoutADisplay) {
    const QString tool = QStringLiteral(FLOWMILL_BINARY_DIR "/tools/flowmill-gallery/flowmill-gallery");
    QTemporaryDir out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess gallery;
    gallery.setProcessEnvironment(env);
    gallery.start(tool, {out.path()});
    ASSERT_TRUE(gallery.waitForFinished(60000));
    EXPECT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    for (const char* name : {"myedit-invalid", "myedit-row-light", "input-focused", "acedit-dropdown"}) {
        const QImage img(out.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
        EXPECT_FALSE(img.isNull()) << name;
    }
}

TEST(Gallery, RefusesAMissingOutputFolderArgument) {
    QProcess gallery;
    gallery.start(QStringLiteral(FLOWMILL_BINARY_DIR "/tools/flowmill-gallery/flowmill-gallery"), {});
    ASSERT_TRUE(gallery.waitForFinished(60000));
    EXPECT_EQ(gallery.exitCode(), 2);
}
