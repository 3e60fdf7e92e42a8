#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ControlsFixture.h"
#include "widgets/DialogUnits.h"
#include "controls/PacketSizeDialog.h"
#include "core/ContextBlock.h"

namespace {

using controls::PacketSizeDialog;

class PacketSizeDialogTest : public fmtest::ControlsTest {};

TEST_F(PacketSizeDialogTest, TemplateTitleAndButtons) {
    g_PacketSizeCnx = 4;
    PacketSizeDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Flowmill V2 - Connection #05"));
    EXPECT_EQ(dlg.objectName(), QStringLiteral("268"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    const controls::DialogUnits du(dlg.font());
    EXPECT_EQ(dlg.size(), QSize(du.x(323), du.y(58)));
    const struct {
        PacketSizeAnswer answer;
        const char* text;
        int left;
    } expected[] = {{PacketSizeAnswer::Yes, "Yes", 50},
                    {PacketSizeAnswer::YesAll, "Yes All", 108},
                    {PacketSizeAnswer::No, "No", 166},
                    {PacketSizeAnswer::NoAll, "No All", 224}};
    for (const auto& e : expected) {
        QPushButton* b = dlg.button(e.answer);
        ASSERT_NE(b, nullptr) << e.text;
        EXPECT_EQ(b->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(b->geometry(), du.rect(e.left, 37, 50, 14)) << e.text;
    }
    EXPECT_TRUE(dlg.button(PacketSizeAnswer::Yes)->isDefault());
}

TEST_F(PacketSizeDialogTest, EachButtonEndsWithItsId) {
    for (PacketSizeAnswer a : {PacketSizeAnswer::Yes, PacketSizeAnswer::YesAll, PacketSizeAnswer::No,
                               PacketSizeAnswer::NoAll}) {
        PacketSizeDialog dlg;
        QTimer::singleShot(0, &dlg, [&dlg, a] { dlg.button(a)->click(); });
        EXPECT_EQ(dlg.exec(), static_cast<int>(a));
    }
}

TEST_F(PacketSizeDialogTest, InstalledPromptDrivesTheSeries) {
    controls::installPacketSizePrompt();
    g_bPacketSizeYesAll = g_bPacketSizeNoAll = 0;
    ConnectionConfig c{};
    c.generator.adjustDelay = 1;
    c.generator.size.mode = static_cast<std::int32_t>(ValueMode::Fixed);
    c.generator.size.fixed = 1460;
    // Answer the modal dialog once it is up.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto* dlg = dynamic_cast<PacketSizeDialog*>(QApplication::activeModalWidget()))
            dlg->button(PacketSizeAnswer::YesAll)->click();
    });
    timer.start();
    CheckIPv6PacketSize(c, false, 2);
    timer.stop();
    SetPacketSizePrompt({});
    EXPECT_EQ(c.generator.size.fixed, 1440);
    EXPECT_EQ(g_bPacketSizeYesAll, 1);
    g_bPacketSizeYesAll = 0;
}

}  // namespace
