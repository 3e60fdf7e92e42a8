// Offscreen fixture for the controls' tests: the programs' look, a beep counter, a dialog with
// OK (id 1) and Cancel (id 2), focus and pixel helpers.
#pragma once
#include "widgets/Beep.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace fmtest {

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { controls::applyLook(*qApp); }

    void SetUp() override {
        m_oldHook = controls::setBeepHook([this] { ++m_beeps; });
    }
    void TearDown() override { controls::setBeepHook(std::move(m_oldHook)); }

    // A dialog of 300 x 200 pixels holding OK (id 1) and Cancel (id 2) at its bottom.
    static std::unique_ptr<QDialog> makeDialog() {
        auto dlg = std::make_unique<QDialog>();
        dlg->resize(300, 200);
        auto* ok = new QPushButton(QStringLiteral("OK"), dlg.get());
        ok->setGeometry(130, 170, 75, 23);
        controls::setCtrlId(*ok, controls::kIdOk);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), dlg.get());
        cancel->setGeometry(215, 170, 75, 23);
        controls::setCtrlId(*cancel, controls::kIdCancel);
        return dlg;
    }

    static QWidget* okButton(const QWidget& dlg) { return controls::findCtrl(&dlg, controls::kIdOk); }

    // Shows the window of `w` and waits (bounded) until it is active.
    static bool showActive(QWidget& w) {
        QWidget* top = w.window();
        top->show();
        top->activateWindow();
        return QTest::qWaitForWindowActive(top, 2000);
    }

    // Gives `w` the focus in its active window.
    static bool focus(QWidget& w) {
        if (!showActive(w)) {
            return false;
        }
        w.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        return w.hasFocus();
    }

    // How many pixels of `w`'s own rendering carry exactly `color`.
    static int countPixels(QWidget& w, controls::ColorRef color) {
        const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb want = controls::fromColorRef(color).rgb();
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                n += (line[x] & 0xFFFFFF) == (want & 0xFFFFFF) ? 1 : 0;
            }
        }
        return n;
    }

    // The colour of one pixel of `w`'s rendering, as a COLORREF.
    static controls::ColorRef pixelAt(QWidget& w, QPoint p) {
        return controls::toColorRef(w.grab().toImage().pixelColor(p));
    }

    int m_beeps = 0;

private:
    controls::BeepHook m_oldHook;
};

}  // namespace fmtest
