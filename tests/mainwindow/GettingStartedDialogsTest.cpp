// The assistant's dialogs offscreen: what each shows at its showing, what its buttons give back,
// Back keeping the last choice, and step 3's refusals (an unresolvable destination, "No" to the
// PC #2 question) keeping the dialog open.
#include "mainwindow/GettingStartedDialogs.h"

#include "controls/EnhMetaFileCtrl.h"
#include "controls/MyEdit.h"
#include "controls/XHTMLStatic.h"
#include "widgets/ControlId.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Shows `dlg` modally and runs `inside` once it runs; a dialog still open after 10 s is ended
// with Quit so no test can hang.
int modal(AssistantDialog& dlg, const std::function<void()>& inside) {
    // Queued before DoModal() because that call blocks; the timer fires as soon as the modal event
    // loop turns.
    QTimer::singleShot(0, &dlg, inside);
    // The guard is a local, so it is gone when DoModal() returns and can't end a later showing of
    // the same dialog.
    QTimer guard;
    guard.setSingleShot(true);
    // Ending with the Cancel id makes a test that waits for OK fail on its result.
    QObject::connect(&guard, &QTimer::timeout, &dlg, [&dlg] { dlg.done(kAssistantIdCancel); });
    guard.start(10000);
    return dlg.DoModal();
}

void click(const QWidget& dlg, int id) {
    // The assertions return from this helper and not from the test that called it. The enabled
    // check matters because click() on a disabled button does nothing, which would leave the
    // dialog open until the guard ends it.
    auto* b = controls::findCtrl<QPushButton>(&dlg, id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    b->click();
}

// The control must exist, as the pointer is used unchecked. The text comes back with its markup,
// so expected strings contain the <b> tags.
QString html(const QWidget& dlg, int id) { return controls::findCtrl<CXHTMLStatic>(&dlg, id)->windowText(); }

TEST(StartingModeSelection, BoxFollowsTheSettingAndIsGreyFromTheMenu) {
    // The pair (true, true) must give a ticked grey box, and (false, false) further down an empty
    // box the user can change.
    StartingModeSelection fromMenu(true, true);
    modal(fromMenu, [&] {
        EXPECT_TRUE(fromMenu.m_chkDontShow->isChecked());
        EXPECT_FALSE(fromMenu.m_chkDontShow->isEnabled());
        click(fromMenu, kAssistantIdCancel);
    });
    StartingModeSelection atStart(false, false);
    modal(atStart, [&] {
        EXPECT_FALSE(atStart.m_chkDontShow->isChecked());
        EXPECT_TRUE(atStart.m_chkDontShow->isEnabled());
        click(atStart, kAssistantIdCancel);
    });
    EXPECT_EQ(atStart.windowTitle(), QStringLiteral("Flowmill V2 - Getting Started (IPv4)"));
}

TEST(StartingModeSelection, YesAndNoBothTakeTheTickedBox) {
    // The box is taken over by either button, so "No" together with a tick is remembered just as
    // "Yes" is.
    for (const int button : {kAssistantIdOk, kAssistantIdCancel}) {
        StartingModeSelection d(false, false);
        const int result = modal(d, [&] {
            d.m_chkDontShow->setChecked(true);
            click(d, button);
        });
        EXPECT_EQ(result, button);
        EXPECT_EQ(d.m_bDontShow, 1);
    }
    // Closing the dialog gives the same result id as "No"; with the box left alone the flag stays
    // 0.
    StartingModeSelection closed(false, false);
    EXPECT_EQ(modal(closed, [&] { closed.reject(); }), kAssistantIdCancel);
    EXPECT_EQ(closed.m_bDontShow, 0);
}

TEST(CMonoOrMulti, NoteIsGreyForOnePcAndTheChoiceIsKept) {
    CMonoOrMulti d;
    modal(d, [&] {
        EXPECT_TRUE(d.m_radOnePc->isChecked());
        // These note controls belong to the two-PC choice, so they are grey as long as one PC is
        // selected.
        EXPECT_FALSE(controls::findCtrl(&d, 1899)->isEnabled());
        EXPECT_FALSE(controls::findCtrl(&d, 1986)->isEnabled());
        // The enabled state must follow the radio button within this call, since no event loop
        // turn comes before the next check.
        d.m_radTwoPcs->setChecked(true);
        EXPECT_TRUE(controls::findCtrl(&d, 1900)->isEnabled());
        click(d, kAssistantIdOk);
    });
    EXPECT_EQ(d.m_bOnePc, 0);
    // Shown again (after a Back), it starts from the kept choice.
    modal(d, [&] {
        EXPECT_TRUE(d.m_radTwoPcs->isChecked());
        EXPECT_TRUE(controls::findCtrl(&d, 1901)->isEnabled());
        click(d, kAssistantIdCancel);
    });
    // The controls belong to the dialog object and not to one showing, so they can still be read
    // after it has closed.
    EXPECT_EQ(html(d, 2049), QStringLiteral("I use only one PC (<b>Sender</b> and <b>Receiver</b>)"));
}

TEST(RoleSelection, BackSetsTheFlagAndTheRoleStays) {
    RoleSelection d;
    int result = modal(d, [&] {
        EXPECT_TRUE(d.m_radSender->isChecked());
        d.m_radReceiver->setChecked(true);
        click(d, kAssistantIdOk);
    });
    EXPECT_EQ(result, kAssistantIdOk);
    EXPECT_EQ(d.m_Role, 0);
    result = modal(d, [&] {
        EXPECT_TRUE(d.m_radReceiver->isChecked());
        EXPECT_EQ(d.m_bBack, 0);
        // Button 3 is Back. It ends the dialog with the OK id, so a caller can tell Back from OK
        // just by m_bBack.
        click(d, 3);
    });
    EXPECT_EQ(result, kAssistantIdOk);
    EXPECT_EQ(d.m_bBack, 1);
    modal(d, [&] {
        EXPECT_EQ(d.m_bBack, 0);  // cleared at the showing
        EXPECT_TRUE(d.m_radReceiver->isChecked());
        click(d, kAssistantIdCancel);
    });
}

// The fake services write what they were asked into the lists and take their answers from the two
// flags, which a test may change while the dialog is open. By default a destination resolves and
// the question is answered "No".
struct Recorded {
    std::vector<std::string> resolved;
    std::vector<QString> warnings;
    std::vector<QString> questions;
    bool resolves = true;
    bool answerYes = false;
};

// The lambdas keep a reference to r, so it must outlive the dialog that holds the services; the
// tests declare it first for that reason.
AssistantServices services(Recorded& r) {
    AssistantServices s;
    s.resolveDestination = [&r](const std::string& a) {
        r.resolved.push_back(a);
        return r.resolves;
    };
    s.warn = [&r](QWidget*, const QString& t) { r.warnings.push_back(t); };
    s.inform = [](QWidget*, const QString&) {};
    s.askYesNo = [&r](QWidget*, const QString& t) {
        r.questions.push_back(t);
        return r.answerYes;
    };
    return s;
}

TEST(StartConnection, OnePcShowsLoopbackAndItsPicture) {
    Recorded r;
    StartConnection d([] { return true; }, [] { return true; }, services(r));
    const int result = modal(d, [&] {
        EXPECT_EQ(d.m_edtAddress->text(), QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(d.m_edtAddress->isEnabled());
        EXPECT_FALSE(d.m_edtPort->isEnabled());
        EXPECT_EQ(d.m_edtPort->text(), QStringLiteral("2009"));
        EXPECT_EQ(d.m_Diagram->picture(), 266u);
        EXPECT_EQ(d.m_Diagram->geometry(), QRect(250, 93, 180, 170));
        EXPECT_EQ(html(d, 2027), QStringLiteral("IPv4 Address:"));
        EXPECT_FALSE(controls::findCtrl(&d, 2030)->isEnabled());
        click(d, kAssistantIdOk);
    });
    EXPECT_EQ(result, kAssistantIdOk);
    // The loopback address goes through the resolver like one typed by the user.
    EXPECT_EQ(r.resolved, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(r.questions.empty());  // no PC #2 with one PC
    EXPECT_EQ(d.m_Address, "127.0.0.1");
    EXPECT_EQ(d.m_Port, "2009");
}

TEST(StartConnection, TwoPcsRefusalsKeepStep3Open) {
    Recorded r;
    StartConnection d([] { return false; }, [] { return true; }, services(r));
    // One single showing covers two refusals and the final acceptance, so a refusal that closed
    // the dialog would make the later clicks fail.
    const int result = modal(d, [&] {
        EXPECT_EQ(d.m_edtAddress->text(), QStringLiteral("192.168.0.1"));
        EXPECT_EQ(d.m_Diagram->picture(), 264u);
        EXPECT_EQ(controls::findCtrl(&d, 2038)->pos(), QPoint(140, 430));
        EXPECT_EQ(html(d, 2038), QStringLiteral("To start the <b>Sender</b>, click on the \"Generate Traffic\" button."));
        // Generate Traffic waits for an address and a valid port.
        d.m_edtAddress->clear();
        EXPECT_FALSE(d.m_btnGenerate->isEnabled());
        // The name is never looked up on a network, because the resolver is the fake one above.
        d.m_edtAddress->setText(QStringLiteral("nowhere.invalid"));
        // 65536 is one above the highest port, 65535, so the button stays grey although an address
        // is now present.
        d.m_edtPort->setText(QStringLiteral("65536"));
        EXPECT_FALSE(d.m_btnGenerate->isEnabled());
        d.m_edtPort->setText(QStringLiteral("4321"));
        EXPECT_TRUE(d.m_btnGenerate->isEnabled());
        // Unresolvable: the message, and the dialog stays.
        r.resolves = false;
        click(d, kAssistantIdOk);
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0], QStringLiteral("The IP address 'nowhere.invalid' can't be used to make a connection.\n"
                                                "The resolution process failed. Please try another address."));
        // Resolved, but "No" to the receiver question: still there.
        r.resolves = true;
        // The question comes after a successful resolution: the first click failed to resolve and
        // asked nothing, so this second click brings the count to 1.
        click(d, kAssistantIdOk);
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(r.questions.size(), 1u);
        EXPECT_EQ(r.questions[0], QStringLiteral("Did you set up and start the Flowmill V2 Receiver on PC #2?"));
        r.answerYes = true;
        // The third click resolves and gets "Yes", which closes the dialog. The warning count
        // checked below is still 1, left from the first click.
        click(d, kAssistantIdOk);
    });
    EXPECT_EQ(result, kAssistantIdOk);
    EXPECT_EQ(d.m_Address, "nowhere.invalid");
    EXPECT_EQ(d.m_Port, "4321");
    EXPECT_EQ(r.warnings.size(), 1u);
}

TEST(StartConnection, ShownAgainStartsFromTheTemplate) {
    Recorded r;
    // Captured by reference and changed between the two showings, to prove that the dialog asks
    // again at the next showing and doesn't keep the first answer.
    bool one = false;
    StartConnection d([&one] { return one; }, [] { return false; }, services(r));
    modal(d, [&] { click(d, 3); });
    EXPECT_EQ(d.m_bBack, 1);
    one = true;
    modal(d, [&] {
        EXPECT_EQ(d.m_bBack, 0);
        EXPECT_EQ(d.m_edtAddress->text(), QStringLiteral("127.0.0.1"));
        // The two-PC layout had moved this text to (140, 430). The second showing must undo that
        // move as well as change the address and the picture.
        EXPECT_NE(controls::findCtrl(&d, 2038)->pos(), QPoint(140, 430));
        EXPECT_EQ(d.m_Diagram->picture(), 266u);
        click(d, kAssistantIdCancel);
    });
}

TEST(ReceiveConnection, ReadyOnlyWithAValidPort) {
    ReceiveConnection d;
    const int result = modal(d, [&] {
        EXPECT_EQ(d.m_edtPort->text(), QStringLiteral("2009"));
        EXPECT_EQ(d.m_Diagram->picture(), 265u);
        // Empty, 0 and 65536 are all refused; the last two lie just outside the range 1 to 65535,
        // and the upper bound itself is accepted below.
        for (const char* bad : {"", "0", "65536"}) {
            d.m_edtPort->setText(QString::fromLatin1(bad));
            EXPECT_FALSE(d.m_btnReady->isEnabled()) << bad;
        }
        d.m_edtPort->setText(QStringLiteral("65535"));
        click(d, kAssistantIdOk);
    });
    EXPECT_EQ(result, kAssistantIdOk);
    EXPECT_EQ(d.m_Port, "65535");
}

TEST(AssistantPort, Rule) {
    EXPECT_TRUE(isAssistantPort(QStringLiteral("1")));
    EXPECT_TRUE(isAssistantPort(QStringLiteral("65535")));
    // The last entry has the value 1 but six characters, so a check of the number's range alone
    // would wrongly accept it. The others cover an empty text, both sides of the range, a letter,
    // a space and a sign.
    for (const char* bad : {"", "0", "65536", "12a", " 80", "-1", "000001"})
        EXPECT_FALSE(isAssistantPort(QString::fromLatin1(bad))) << bad;
}

}  // namespace
