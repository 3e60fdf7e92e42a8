// Radios, labels and descriptions that the pages and dialogs colour themselves, drawn offscreen in
// the program's look: enabled they show their own colour, disabled the look's grey text.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "controls/MyButton.h"
#include "controls/RowControlColors.h"
#include "core/Context.h"
#include "core/Messages.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/CParameterUnitary.h"
#include "pages/CSenderParameters.h"
#include "pages/CSenderStatistics.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/SystemColors.h"

namespace {

// Pixels of `w` whose colour is clearly not a grey (the look's text, frames and faces are greys).
int colouredPixels(QWidget& w) {
    const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int high = std::max({c.red(), c.green(), c.blue()});
            const int low = std::min({c.red(), c.green(), c.blue()});
            count += high - low > 40 ? 1 : 0;
        }
    return count;
}

// A control in its enabled or disabled state, as the program reaches it.
struct Shown {
    std::unique_ptr<ContextBlock> block;  // the dialog's context, outlives it
    std::unique_ptr<QWidget> owner;
    QWidget* control = nullptr;
};

struct DisabledCase {
    const char* name;
    std::function<Shown(bool off)> show;
};
void PrintTo(const DisabledCase& c, std::ostream* os) { *os << c.name; }

// "Automatic Mode" on the sender parameters page, turned off by an ICMP row.
Shown automaticModeRadio(bool off) {
    g_Context = MakeDefaultContext();
    g_Context.unitaryMode = 1;
    g_Context.sender[4].protocol = static_cast<std::int32_t>(off ? TrafficProtocol::Icmp : TrafficProtocol::Udp);
    for (SenderRuntimeRecord& r : g_SenderRecords) r.clear();
    auto page = std::make_unique<CSenderParameters>();
    page->UpdateFromConfig();
    QApplication::processEvents();
    QWidget* radio = controls::findCtrl(page.get(), kIdAutomaticMode);
    return {nullptr, std::move(page), radio};
}

// A control of the unitary generator dialog of sender connection #03: ICMP turns the law and file
// radios off; the packets generator turns the law section with its description off.
Shown unitaryDialogControl(int id, bool off, TrafficProtocol protocol, int type) {
    auto block = std::make_unique<ContextBlock>(MakeDefaultContext());
    block->sender[2].protocol = static_cast<std::int32_t>(off ? protocol : TrafficProtocol::Udp);
    block->sender[2].generator.type = off ? type : 0;
    auto dialog = std::make_unique<CParameterUnitary>(2, true, nullptr, *block);
    dialog->show();
    QApplication::processEvents();
    QWidget* control = controls::findCtrl(dialog.get(), id);
    if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && label->text().isEmpty())
        label->setText(QStringLiteral("Description of the law"));
    return {std::move(block), std::move(dialog), control};
}

// "Clear on Stop" on the sender statistics page, which a run of the unitary mode turns off.
Shown clearOnStopBox(bool off) {
    g_Context = MakeDefaultContext();
    auto page = std::make_unique<CSenderStatistics>();
    QCheckBox* box = page->clearOnStopBox();
    box->setEnabled(!off);
    QApplication::processEvents();
    return {nullptr, std::move(page), box};
}

class DisabledText : public ::testing::TestWithParam<DisabledCase> {
protected:
    void SetUp() override {
        m_palette = QApplication::palette();
        QApplication::setPalette(controls::systemPalette());
        SetMessageBoxSink([](const std::string&, MessageIcon) {});
    }
    void TearDown() override {
        SetMessageBoxSink(nullptr);
        QApplication::setPalette(m_palette);
    }
    QPalette m_palette;
};

TEST_P(DisabledText, IsTheLooksGreyWhileItsOwnColourShowsEnabled) {
    const DisabledCase& c = GetParam();
    {
        Shown on = c.show(false);
        ASSERT_NE(on.control, nullptr);
        ASSERT_TRUE(on.control->isEnabled());
        EXPECT_GT(colouredPixels(*on.control), 0) << "enabled: its own colour";
    }
    Shown off = c.show(true);
    ASSERT_NE(off.control, nullptr);
    ASSERT_FALSE(off.control->isEnabled());
    EXPECT_EQ(colouredPixels(*off.control), 0) << "disabled: grey only";
    const QColor grey = controls::fromColorRef(controls::GetSysColor(controls::kColorGrayText));
    EXPECT_EQ(off.control->palette().color(QPalette::Disabled, QPalette::WindowText), grey);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DisabledText,
    ::testing::Values(DisabledCase{"automatic_mode_radio", automaticModeRadio},
                      DisabledCase{"law_radio",
                                   [](bool off) { return unitaryDialogControl(15322, off, TrafficProtocol::Icmp, 1); }},
                      DisabledCase{"file_radio",
                                   [](bool off) { return unitaryDialogControl(15342, off, TrafficProtocol::Icmp, 1); }},
                      DisabledCase{"clear_on_stop", clearOnStopBox},
                      DisabledCase{"law_description",
                                   [](bool off) { return unitaryDialogControl(15752, off, TrafficProtocol::Udp, 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
