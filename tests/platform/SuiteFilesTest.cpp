// The suite's documents: under share/<suite folder> beside an installed program's bin/, else
// beside the program (the build tree).
#include "platform/SuiteFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SuiteFiles, DocumentsUnderShareOnceInstalledElseBesideTheProgram) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // The build tree: nothing under share/.
    EXPECT_EQ(platform::documentsFolder(bin), bin);
    EXPECT_EQ(platform::documentsFolder(bin + QStringLiteral("/")), bin);
    // A share/ without the suite's folder is someone else's.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("share/other"))));
    EXPECT_EQ(platform::documentsFolder(bin), bin);
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("share/flowmill-v2"))));
    EXPECT_EQ(platform::documentsFolder(bin), root.filePath(QStringLiteral("share/flowmill-v2")));
}

}  // namespace
