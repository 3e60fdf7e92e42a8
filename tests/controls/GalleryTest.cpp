// flowmill-gallery as a real process without a display: it picks the offscreen platform itself.
#include "TestPaths.h"
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Gallery, RendersEveryStateWithoutADisplay) {
    const QString tool = QString::fromStdString(fmtest::buildPath("tools/flowmill-gallery/flowmill-gallery"));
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
    gallery.start(QString::fromStdString(fmtest::buildPath("tools/flowmill-gallery/flowmill-gallery")), {});
    ASSERT_TRUE(gallery.waitForFinished(60000));
    EXPECT_EQ(gallery.exitCode(), 2);
}

// Every page and dialog of the traffic program, pictured at its real size in each state the
// gallery shows, has whole captions: no label, box, radio, button, group title or display field
// text is wider (or, wrapped, taller) than its control, no control sticks out of its parent, and
// no frame of another control runs through the letters of a label, box, radio or group title.
TEST(Gallery, NoPageOrDialogCutsACaption) {
    QTemporaryDir out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess gallery;
    gallery.setProcessEnvironment(env);
    gallery.start(QString::fromStdString(fmtest::buildPath("tools/flowmill-gallery/flowmill-gallery")),
                  {QStringLiteral("--check-captions"), out.path()});
    ASSERT_TRUE(gallery.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(gallery.readAllStandardError());
    QStringList cut;
    for (const QString& line : errors.split(u'\n'))
        if (line.contains(QStringLiteral("px in")) || line.contains(QStringLiteral("sticks out")) ||
            line.contains(QStringLiteral("px of height")) || line.contains(QStringLiteral("on the frame")) ||
            line.contains(QStringLiteral("crossed by")))
            cut << line;
    EXPECT_EQ(gallery.exitCode(), 0) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}
