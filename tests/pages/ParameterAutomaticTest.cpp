// Dialog 140 offscreen on a context of its own: the defaults shown, the data size bounds, and
// what OK and Cancel write.
#include "controls/MyEdit.h"
#include "core/Context.h"
#include "pages/CParameterAutomatic.h"
#include "widgets/ControlId.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <cstring>
#include <memory>

namespace {

// Runs the automatic mode parameters dialog against a private context block, so the global context
// is not involved. A test first edits the block if it needs to, then opens the dialog, finds
// controls by numeric id, and compares the block after OK or Cancel.
class ParameterAutomatic : public ::testing::Test {
protected:
    CParameterAutomatic& open() {
        m_dialog = std::make_unique<CParameterAutomatic>(nullptr, *m_block);
        m_dialog->show();
        QApplication::processEvents();
        return *m_dialog;
    }
    template <class T = QWidget>
    T* ctrl(int id) const { return controls::findCtrl<T>(m_dialog.get(), id); }

    std::unique_ptr<ContextBlock> m_block = std::make_unique<ContextBlock>(MakeDefaultContext());
    std::unique_ptr<CParameterAutomatic> m_dialog;
};

TEST_F(ParameterAutomatic, DefaultsShowTheFirstLawsAndTheSize) {
    open();
    EXPECT_EQ(ctrl<QComboBox>(1650)->currentData().toInt(), 0);
    EXPECT_EQ(ctrl<QComboBox>(15493)->currentData().toInt(), 0);
    EXPECT_EQ(ctrl<CMyEdit>(16252)->text(), QStringLiteral("1460"));
    EXPECT_TRUE(m_dialog->okButton()->isEnabled());
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Flowmill V2 - Traffic Generator Parameters for the Automatic Mode"));
}

TEST_F(ParameterAutomatic, DataSizeBounds) {
    open();
    struct Case {
        const char* text;
        bool ok;
    };
    // Accepted sizes run from 1 to 65535. The order matters: 65535 comes last, so it is the text
    // in the field when OK is clicked below and the value expected in the block.
    for (const Case& c : {Case{"0", false}, Case{"65536", false}, Case{"", false}, Case{"1", true}, Case{"65535", true}}) {
        ctrl<CMyEdit>(16252)->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(m_dialog->okButton()->isEnabled(), c.ok) << c.text;
    }
    m_dialog->okButton()->click();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_block->automaticDataSize, 65'535);
}

TEST_F(ParameterAutomatic, OkStoresTheLawIndexAcrossAGap) {
    // Emptying law 1 leaves a gap in the list, so law 2 sits at combo index 1. OK must store the
    // law number 2, not the list position 1.
    std::memset(&m_block->volumeLaws.law[1], 0, sizeof(LawRecord));
    m_block->automaticVolumeLaw = 2;
    ASSERT_NE(m_block->volumeLaws.law[2].name[0], '\0');
    open();
    EXPECT_EQ(ctrl<QComboBox>(15493)->currentIndex(), 1);
    m_dialog->okButton()->click();
    EXPECT_EQ(m_block->automaticVolumeLaw, 2);
}

TEST_F(ParameterAutomatic, NoSelectionKeepsOkOff) {
    // The selected law 19 is emptied, so the list has no entry for it; the combo stays at index -1
    // and OK is disabled.
    m_block->automaticStartTimeLaw = 19;
    std::memset(&m_block->startTimeLaws.law[19], 0, sizeof(LawRecord));
    open();
    EXPECT_EQ(ctrl<QComboBox>(1650)->currentIndex(), -1);
    EXPECT_FALSE(m_dialog->okButton()->isEnabled());
}

TEST_F(ParameterAutomatic, CancelWritesNothing) {
    const ContextBlock before = *m_block;
    open();
    // 99 is within the accepted range, so only cancelling keeps it out of the block.
    ctrl<CMyEdit>(16252)->setText(QStringLiteral("99"));
    ctrl<QPushButton>(2)->click();
    EXPECT_EQ(m_block->automaticDataSize, before.automaticDataSize);
    EXPECT_EQ(m_block->automaticVolumeLaw, before.automaticVolumeLaw);
    EXPECT_EQ(m_block->automaticStartTimeLaw, before.automaticStartTimeLaw);
}

}  // namespace
