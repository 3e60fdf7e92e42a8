// Test main: a Qt application object on the offscreen platform, user folders isolated, and no
// process a test started left running after it.
#include "ProcessGuard.h"
#include "TempEnv.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>

#ifdef FLOWMILL_TEST_WIDGETS
#include <QApplication>
#include <QStyleFactory>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fmtest::isolateProcessEnvironment();
    fmtest::adoptOrphans();
    ::testing::InitGoogleTest(&argc, argv);
    fmtest::installProcessGuard();
    TestApp app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
#ifdef FLOWMILL_TEST_WIDGETS
    QApplication::setStyle(QStyleFactory::create("Fusion"));
#endif
    return RUN_ALL_TESTS();
}
