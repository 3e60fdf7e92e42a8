// CMyEdit and CInput on real widgets offscreen: filters by kind, every paste route, range checks,
// the dialog's OK, the typing limit and the colours.
#include "ControlsFixture.h"

#include "controls/EditColors.h"
#include "controls/Input.h"
#include "widgets/InvalidFieldRegistry.h"
#include "controls/MyEdit.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

using namespace controls;

namespace {
// One value per filter setup that makeField can build; the last two give a CInput, the others a
// CMyEdit.
enum class Kind { Integer, Decimal, Hex, Unfiltered, Input, InputReal };

// The two classes are set up differently: CInput has one switch between digits and decimals, while
// CMyEdit has a master filter flag plus one flag per kind. Unfiltered leaves all of them off. No
// range is set here, so these fields serve the filter tests and not the range checks.
std::unique_ptr<FilteredLineEdit> makeField(Kind kind, QWidget* parent = nullptr) {
    if (kind == Kind::Input || kind == Kind::InputReal) {
        auto in = std::make_unique<CInput>(parent);
        in->m_bDecimal = kind == Kind::InputReal ? 1 : 0;
        return in;
    }
    auto e = std::make_unique<CMyEdit>(parent);
    e->m_bFilterKeys = kind != Kind::Unfiltered;
    e->m_bIntegerField = kind == Kind::Integer;
    e->m_bDecimalField = kind == Kind::Decimal;
    e->m_bHexField = kind == Kind::Hex;
    e->m_bSignalInvalid = 1;
    return e;
}

// A bounded integer field in `dlg`, as the pages configure a port.
CMyEdit* boundedField(QWidget& dlg, float min, float max, int y) {
    // The dialog owns the field through Qt parenthood, so the returned pointer is valid only as
    // long as dlg lives.
    auto* e = new CMyEdit(&dlg);
    e->setGeometry(10, y, 100, 22);
    e->m_bFilterKeys = 1;
    e->m_bIntegerField = 1;
    e->m_fMin = min;
    e->m_fMax = max;
    e->m_bSignalInvalid = 1;
    return e;
}

}  // namespace

namespace {
struct KeyCase {
    const char* name;
    Kind kind;
    const char* typed;
    const char* want;
};
class TypedKeys : public fmtest::ControlsTest, public ::testing::WithParamInterface<KeyCase> {};
}  // namespace
// Typing is filtered character by character, so a refused one does not spoil its neighbours:
// "1.5.2x" in a decimal field loses the second point and the x and leaves "1.52".
TEST_P(TypedKeys, FilterByKind) {
    const KeyCase& c = GetParam();
    auto field = makeField(c.kind);
    QTest::keyClicks(field.get(), QString::fromLatin1(c.typed));
    EXPECT_EQ(field->text(), QString::fromLatin1(c.want));
    EXPECT_EQ(m_beeps, 0);  // refused characters are dropped silently
}
INSTANTIATE_TEST_SUITE_P(Cases, TypedKeys, ::testing::Values(
    KeyCase{"integer_digits_only", Kind::Integer, "1a2-3.4+ 5", "12345"},
    KeyCase{"decimal_one_point", Kind::Decimal, "1.5.2x", "1.52"},
    KeyCase{"decimal_refuses_sign", Kind::Decimal, "-3", "3"},
    KeyCase{"hex_digits_both_cases", Kind::Hex, "aFg9Z", "aF9"},
    KeyCase{"unfiltered_takes_all", Kind::Unfiltered, "a-1.", "a-1."},
    KeyCase{"input_digits_only", Kind::Input, "1.5-+a", "15"},
    KeyCase{"input_real_one_point", Kind::InputReal, "1.5.", "1.5"}),
    [](const auto& info) { return std::string(info.param.name); });

using MyEditTest = fmtest::ControlsTest;

// Backspace is no digit, yet the digit filter must let it through, or "123" would stay as it is.
TEST_F(MyEditTest, BackspaceStillEdits) {
    auto field = makeField(Kind::Integer);
    QTest::keyClicks(field.get(), QStringLiteral("123"));
    QTest::keyClick(field.get(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("12"));
}

namespace {
// The ways text can enter a field other than by typed characters; each one reaches the widget
// through a different event or action.
enum class Route { CtrlV, ShiftInsert, ContextMenu, Drop, InputMethod };
struct PasteCase {
    const char* name;
    Kind kind;
    Route route;
    const char* clip;
    const char* want;  // starting from "7"
};
class PasteRoutes : public fmtest::ControlsTest, public ::testing::WithParamInterface<PasteCase> {};
}  // namespace
// Unlike typing, inserted text is taken or refused as a whole: "4x2" from the menu leaves "7" and
// does not become "742". The two paste shortcuts are stricter in filtered fields, where even the
// valid "42" does not get in.
TEST_P(PasteRoutes, GoThroughTheFilter) {
    const PasteCase& c = GetParam();
    auto field = makeField(c.kind);
    // Only CMyEdit has this switch, so the cast skips the step for CInput fields.
    if (auto* e = qobject_cast<CMyEdit*>(field.get())) {
        e->m_bContextMenuOn = 1;
    }
    // setText leaves the cursor at the end, so accepted text is appended: "42" gives "742".
    field->setText(QStringLiteral("7"));
    const QString clip = QString::fromLatin1(c.clip);
    QApplication::clipboard()->setText(clip);
    switch (c.route) {
    case Route::CtrlV:
        QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);
        break;
    case Route::ShiftInsert:
        QTest::keyClick(field.get(), Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Route::ContextMenu: {
        std::unique_ptr<QMenu> menu(field->createFilteredContextMenu());
        QAction* paste = nullptr;
        // The action is found by its object name, which does not depend on the language of the
        // menu captions.
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("edit-paste")) {
                paste = a;
            }
        }
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        break;
    }
    case Route::Drop: {
        field->show();
        QMimeData mime;
        mime.setText(clip);
        // A point near the right edge lies behind the "7", so the dropped text goes after it.
        const QPointF at(field->width() - 2, field->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field.get(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field.get(), &drop);
        break;
    }
    // Committed input method text arrives without any key press, so a filter sitting only on key
    // events would not see it.
    case Route::InputMethod: {
        QInputMethodEvent im;
        im.setCommitString(clip);
        QApplication::sendEvent(field.get(), &im);
        break;
    }
    }
    EXPECT_EQ(field->text(), QString::fromLatin1(c.want));
}
INSTANTIATE_TEST_SUITE_P(Cases, PasteRoutes, ::testing::Values(
    PasteCase{"ctrl_v_blocked_in_integer", Kind::Integer, Route::CtrlV, "42", "7"},
    PasteCase{"shift_insert_blocked_in_integer", Kind::Integer, Route::ShiftInsert, "42", "7"},
    PasteCase{"shift_insert_blocked_in_input", Kind::Input, Route::ShiftInsert, "42", "7"},
    PasteCase{"ctrl_v_filtered_when_unfiltered", Kind::Unfiltered, Route::CtrlV, "a1", "7a1"},
    PasteCase{"menu_refuses_letter", Kind::Integer, Route::ContextMenu, "4x2", "7"},
    PasteCase{"menu_takes_digits", Kind::Integer, Route::ContextMenu, "42", "742"},
    PasteCase{"menu_refuses_second_point", Kind::Decimal, Route::ContextMenu, "1.5.", "7"},
    PasteCase{"menu_refuses_in_input", Kind::Input, Route::ContextMenu, "4-2", "7"},
    PasteCase{"drop_refuses_letter", Kind::Hex, Route::Drop, "fg", "7"},
    PasteCase{"drop_takes_hex", Kind::Hex, Route::Drop, "fe", "7fe"},
    PasteCase{"input_method_refuses", Kind::Integer, Route::InputMethod, "x", "7"},
    PasteCase{"input_method_takes_digit", Kind::Integer, Route::InputMethod, "3", "73"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MyEditTest, RightButtonAndInsertDoNothingInFilteredField) {
    CMyEdit e;
    e.m_bFilterKeys = 1;
    e.m_bIntegerField = 1;
    e.resize(100, 22);
    e.setText(QStringLiteral("12"));
    // The clipboard holds a digit that the integer filter would accept, so unchanged text proves
    // that the shortcut itself is blocked.
    QApplication::clipboard()->setText(QStringLiteral("3"));
    QTest::keyClick(&e, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::mouseClick(&e, Qt::RightButton);
    // The context menu event is sent separately because the simulated right click does not by
    // itself stand for a menu request.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), e.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&e, &menuEvent);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(e.text(), QStringLiteral("12"));
}

// The limit binds typing and pasting but not setText, whereas QLineEdit's own maximum length would
// cut program text too. Ten characters therefore survive a limit of 5, but nothing more can be
// typed after them.
TEST_F(MyEditTest, ProgramTextLongerThanTypingLimitSurvives) {
    CMyEdit e;
    e.SetLimitText(5);
    e.setText(QStringLiteral("1234567890"));
    EXPECT_EQ(e.text(), QStringLiteral("1234567890"));
    QTest::keyClicks(&e, QStringLiteral("x"));
    EXPECT_EQ(e.text(), QStringLiteral("1234567890"));
    e.setText(QStringLiteral("123"));
    QTest::keyClicks(&e, QStringLiteral("4567"));
    EXPECT_EQ(e.text(), QStringLiteral("12345"));
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    // The selection is replaced, so its five characters do not count against the limit and "abc"
    // fits whole.
    e.selectAll();
    e.filteredPaste();
    EXPECT_EQ(e.text(), QStringLiteral("abc"));
    e.filteredPaste();  // cut to the limit: "abc" + "ab"
    EXPECT_EQ(e.text(), QStringLiteral("abcab"));
}

// The byte limit counts the text as stored (UTF-8): a character that would pass it is not typed,
// a paste that would is refused whole, never cut.
TEST_F(MyEditTest, ByteLimitRefusesWhatWouldNotFitAsStored) {
    CMyEdit e;
    e.SetLimitText(10);
    // The byte limit is set below the character limit, so it is the one that decides throughout
    // this test.
    e.SetLimitBytes(6);
    // Sends each character as the text of a key press, so letters without a key code of their own
    // can be typed.
    const auto type = [&e](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&e, &press);
        }
    };
    // Two accented letters take 4 bytes and "ab" 2 more, which fills the 6 bytes, so the third
    // accented letter is refused.
    type(QString::fromUtf8("\xC3\xA9\xC3\xA9" "ab\xC3\xA9"));
    EXPECT_EQ(e.text(), QString::fromUtf8("\xC3\xA9\xC3\xA9" "ab"));
    type(QStringLiteral("c"));
    EXPECT_EQ(e.text().toUtf8().size(), 6);
    e.setText(QStringLiteral("ab"));
    // Three accented letters are 6 bytes; with the 2 already there that makes 8, so the paste is
    // refused although five characters would be within the character limit.
    QApplication::clipboard()->setText(QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9"));
    e.end(false);
    e.filteredPaste();
    EXPECT_EQ(e.text(), QStringLiteral("ab"));
}

// OK is enabled only while the dialog's count of invalid fields is zero, so correcting one of two
// bad fields is not enough. The steps build on each other: each check starts from the count and
// marks left by the one before, so their order matters.
TEST_F(MyEditTest, OkFollowsTheCountOfTwoFields) {
    auto dlg = makeDialog();
    CMyEdit* a = boundedField(*dlg, 1, 100, 10);
    CMyEdit* b = boundedField(*dlg, 1, 100, 40);
    QWidget* ok = okButton(*dlg);
    ASSERT_NE(ok, nullptr);
    QPointer<QWidget> dialogAlive = dlg.get();

    a->setText(QStringLiteral("500"));
    a->CheckRange(false);
    b->setText(QStringLiteral("0"));
    b->CheckRange(false);
    EXPECT_EQ(InvalidFieldTable.count(dlg.get()), 2);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(m_beeps, 2);

    a->setText(QStringLiteral("50"));  // fix one
    a->CheckRange(false);
    EXPECT_EQ(InvalidFieldTable.count(dlg.get()), 1);
    EXPECT_FALSE(ok->isEnabled());
    b->setText(QStringLiteral("60"));  // fix both
    b->CheckRange(false);
    EXPECT_EQ(InvalidFieldTable.count(dlg.get()), 0);
    EXPECT_TRUE(ok->isEnabled());

    a->setText(QStringLiteral("101"));  // re-break
    a->CheckRange(false);
    EXPECT_FALSE(ok->isEnabled());

    a->EnableEdit(false);  // still counted while disabled
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    a->setText(QStringLiteral("200"));
    a->CheckRange(false);  // a disabled field is not judged by an unforced check
    EXPECT_EQ(InvalidFieldTable.count(dlg.get()), 1);

    a->EnableEdit(true);  // judged again: still out of range
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(InvalidFieldTable.count(dlg.get()), 1);
    EXPECT_FALSE(ok->isEnabled());

    a->CheckRange(true);  // a forced check on an enabled counted field unmarks it
    EXPECT_EQ(InvalidFieldTable.count(dlg.get()), 0);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(a->m_bInvalidShown, 0);

    // The field still holds "200", so this check counts it again and gives the registry an entry
    // for the destroyed dialog to take along.
    a->CheckRange(false);
    EXPECT_EQ(InvalidFieldTable.dialogs(), 1);
    dlg.reset();  // the entry goes with its dialog
    EXPECT_TRUE(dialogAlive.isNull());
    EXPECT_EQ(InvalidFieldTable.dialogs(), 0);
}

// All 40 dialogs are alive at once with an invalid field each, so the registry must hold an entry
// for every one, and destroying them must leave none behind.
TEST_F(MyEditTest, ManyDialogsNeverRunOutOfEntries) {
    std::vector<std::unique_ptr<QDialog>> dialogs;
    for (int i = 0; i < 40; ++i) {
        dialogs.push_back(makeDialog());
        CMyEdit* e = boundedField(*dialogs.back(), 1, 10, 10);
        e->setText(QStringLiteral("11"));
        e->CheckRange(false);
        EXPECT_FALSE(okButton(*dialogs.back())->isEnabled()) << "dialog " << i;
    }
    dialogs.clear();
    EXPECT_EQ(InvalidFieldTable.dialogs(), 0);
}

TEST_F(MyEditTest, EmptyPortLosingFocusBecomesZeroAndRed) {
    auto dlg = makeDialog();
    CMyEdit* port = boundedField(*dlg, 1, 65535, 10);
    CMyEdit* other = boundedField(*dlg, 1, 65535, 40);
    // A valid value here means that only the empty port can disable OK.
    other->setText(QStringLiteral("80"));
    // Without real focus there would be no focus loss, and the check under test would not run.
    ASSERT_TRUE(focus(*port));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(port->text(), QStringLiteral("0"));
    EXPECT_EQ(port->m_bInvalidShown, 1);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_FALSE(okButton(*dlg)->isEnabled());
}

// Enter and focus loss treat an empty field differently: Enter fills in the minimum, here 5, which
// is then valid, while leaving the field fills in "0", which is below a minimum of 1 or more.
TEST_F(MyEditTest, EnterFillsEmptyFieldWithMinimumAndJudgesIt) {
    auto dlg = makeDialog();
    CMyEdit* e = boundedField(*dlg, 5, 100, 10);
    ASSERT_TRUE(focus(*e));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->text(), QStringLiteral("5"));
    EXPECT_EQ(e->m_bInvalidShown, 0);
    EXPECT_EQ(e->m_bCountedInvalid, 0);
    EXPECT_EQ(m_beeps, 0);
    EXPECT_TRUE(okButton(*dlg)->isEnabled());
    EXPECT_FALSE(e->hasFocus());  // valid: the focus goes to the dialog
}

TEST_F(MyEditTest, EnterOnInvalidFieldKeepsFocusAndBeepsOnce) {
    auto dlg = makeDialog();
    CMyEdit* e = boundedField(*dlg, 5, 100, 10);
    ASSERT_TRUE(focus(*e));
    // Typing alone does not judge the value: 500 is beyond 100, but the single beep comes from
    // Enter.
    QTest::keyClicks(e, QStringLiteral("500"));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->m_bInvalidShown, 1);
    EXPECT_EQ(m_beeps, 1);
    // The text is now "50", which is in range, but the dialog's count changes only at the next
    // check, here the second Enter.
    QTest::keyClick(e, Qt::Key_Backspace);  // typing makes it black at once, OK waits
    EXPECT_EQ(e->m_bInvalidShown, 0);
    EXPECT_FALSE(okButton(*dlg)->isEnabled());
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(okButton(*dlg)->isEnabled());
}

// Both parsers read the longest numeric start of the text and ignore the rest, giving 0 if there
// is none. 4294967346 is 2^32 + 50, so a 32-bit result would be 50 and pass a range of 1 to 100.
TEST_F(MyEditTest, IntegersSaturateInsteadOfWrapping) {
    EXPECT_EQ(leadingInteger(QStringLiteral("4294967346")), 4294967346LL);
    EXPECT_EQ(leadingInteger(QStringLiteral("99999999999999999999999")), INT64_MAX);
    EXPECT_EQ(leadingInteger(QStringLiteral(" -12x")), -12);
    EXPECT_EQ(leadingInteger(QStringLiteral("x")), 0);
    EXPECT_DOUBLE_EQ(leadingDouble(QStringLiteral("2.5e2abc")), 250.0);
    EXPECT_DOUBLE_EQ(leadingDouble(QStringLiteral(".5.")), 0.5);
    EXPECT_DOUBLE_EQ(leadingDouble(QStringLiteral("e5")), 0.0);
    auto dlg = makeDialog();
    CMyEdit* e = boundedField(*dlg, 1, 100, 10);
    e->setText(QStringLiteral("4294967346"));  // 50 once wrapped to 32 bits
    e->CheckRange(false);
    EXPECT_EQ(e->m_bCountedInvalid, 1);
}

// An empty hex field becomes "00" by either route. The focus is requested again before the second
// one, because Enter may have passed it on to the dialog.
TEST_F(MyEditTest, HexFieldPadsOnEnterAndFocusLoss) {
    auto dlg = makeDialog();
    auto* hex = new CMyEdit(dlg.get());
    hex->m_bFilterKeys = 1;
    hex->m_bHexField = 1;
    auto* other = new CMyEdit(dlg.get());
    ASSERT_TRUE(focus(*hex));
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_EQ(hex->text(), QStringLiteral("00"));
    hex->clear();
    ASSERT_TRUE(focus(*hex));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(hex->text(), QStringLiteral("00"));
}

TEST_F(MyEditTest, DecimalRangeComparesAsFloatingPoint) {
    auto dlg = makeDialog();
    CMyEdit* e = boundedField(*dlg, 0.5f, 2.5f, 10);
    // boundedField makes an integer field, so the kind is switched before any check runs.
    e->m_bIntegerField = 0;
    e->m_bDecimalField = 1;
    // Cut to an integer this would be 2 and lie under the upper bound of 2.5; only a
    // floating-point comparison finds it too large.
    e->setText(QStringLiteral("2.75"));
    e->CheckRange(false);
    EXPECT_EQ(e->m_bCountedInvalid, 1);
    e->setText(QStringLiteral("2.25"));
    e->CheckRange(false);
    EXPECT_EQ(e->m_bCountedInvalid, 0);
}

namespace {
// What a field's owner saw: the owner's destructor marks it gone, and a text change that reaches
// the owner afterwards is counted as a late call.
struct OwnerProbe {
    bool gone = false;
    int changes = 0;
    int lateCalls = 0;
};

// An owner that follows its field's text with a handler on itself, as the settings dialogs do:
// a dialog of its own (QDialog), or a pane inside another window (QWidget).
template <class Base>
class WatchingOwner : public Base {
public:
    // The probe belongs to the test and must outlive the owner, because it is read after the owner
    // is destroyed.
    WatchingOwner(OwnerProbe& probe, QWidget* parent) : Base(parent), m_probe(probe) {
        this->setGeometry(0, 0, 300, 200);
        m_field = new CMyEdit(this);
        m_field->setGeometry(10, 10, 100, 22);
        m_other = new CMyEdit(this);
        m_other->setGeometry(10, 40, 100, 22);
        // The connection ends only in QObject's destructor, while QWidget's destructor deletes the
        // child fields before that. A text change made during the deletion would therefore still
        // run this handler, when m_lastText is already destroyed.
        QObject::connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_lastText = text;
            ++m_probe.changes;
            if (m_probe.gone) {
                ++m_probe.lateCalls;
            }
        });
    }
    // This body runs before the members and the base class are destroyed, so the mark is set
    // before any child field goes away.
    ~WatchingOwner() override { m_probe.gone = true; }

    CMyEdit* m_field = nullptr;
    CMyEdit* m_other = nullptr;

private:
    OwnerProbe& m_probe;
    QString m_lastText;
};

struct GoingAwayCase {
    const char* name;
    bool pane;         // the field's parent is a pane destroyed inside a window that stays
    const char* text;  // the field's text when it loses the focus
    bool hex;
};
// gtest finds this overload by argument lookup and prints the case name; otherwise it would dump
// the bytes of the struct.
void PrintTo(const GoingAwayCase& c, std::ostream* os) { *os << c.name; }
class FieldOfGoingAwayOwner : public fmtest::ControlsTest, public ::testing::WithParamInterface<GoingAwayCase> {};
}  // namespace

// A field that holds the focus when its owner is destroyed must not run its focus-loss check:
// the check may change the text, and the owner's handlers would run on a half-destroyed object.
TEST_P(FieldOfGoingAwayOwner, RunsNoCheckAndReachesNoHandler) {
    const GoingAwayCase& c = GetParam();
    // Declared before the window, so it is destroyed after it.
    OwnerProbe probe;
    std::unique_ptr<QWidget> window;
    if (c.pane) {
        window = makeDialog();
    }
    QWidget* owner = nullptr;
    CMyEdit* field = nullptr;
    if (c.pane) {
        auto* pane = new WatchingOwner<QWidget>(probe, window.get());
        owner = pane;
        field = pane->m_field;
    } else {
        auto* dialog = new WatchingOwner<QDialog>(probe, nullptr);
        owner = dialog;
        field = dialog->m_field;
    }
    field->m_bFilterKeys = 1;
    // Hex cases set no bounds, since filling in "00" is the change to watch for; the others could
    // fill in "0", turn red and beep.
    if (c.hex) {
        field->m_bHexField = 1;
    } else {
        field->m_bIntegerField = 1;
        field->m_fMin = 5;
        field->m_fMax = 100;
        field->m_bSignalInvalid = 1;
    }
    field->setText(QString::fromLatin1(c.text));
    ASSERT_TRUE(focus(*field));
    // Both baselines are taken after the setup, because setting "500" already counts as one
    // change.
    const int changesBefore = probe.changes;
    const int beepsBefore = m_beeps;

    // The owner is deleted while its field holds the focus, the moment at which a focus-loss check
    // could be triggered.
    delete owner;
    QApplication::processEvents();

    EXPECT_TRUE(probe.gone);
    EXPECT_EQ(probe.lateCalls, 0);
    EXPECT_EQ(probe.changes, changesBefore);
    EXPECT_EQ(m_beeps, beepsBefore);
    EXPECT_EQ(InvalidFieldTable.dialogs(), 0);
    // The window outlives its pane, so a field counted on the way out would leave its OK button
    // disabled with no field left to correct.
    if (window != nullptr) {
        EXPECT_EQ(InvalidFieldTable.count(window.get()), 0);
        EXPECT_TRUE(okButton(*window)->isEnabled());
    }
}

// The empty texts would be changed by a focus-loss check, to "0" or "00", while "500" would keep
// its text but be counted and beep.
INSTANTIATE_TEST_SUITE_P(Cases, FieldOfGoingAwayOwner, ::testing::Values(
    GoingAwayCase{"dialog_empty_bounded", false, "", false},
    GoingAwayCase{"dialog_out_of_range", false, "500", false},
    GoingAwayCase{"dialog_empty_hex", false, "", true},
    GoingAwayCase{"pane_empty_bounded", true, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A field still runs its check when the focus leaves it for another window of the program.
TEST_F(MyEditTest, CheckStillRunsWhenTheFocusMovesToAnotherWindow) {
    auto dlg = makeDialog();
    CMyEdit* e = boundedField(*dlg, 5, 100, 10);
    ASSERT_TRUE(focus(*e));
    auto other = makeDialog();
    // Activating the second dialog takes the focus from the field while its own dialog stays
    // alive, so the check must run: the empty text becomes "0", which is below 5 and shown as
    // invalid.
    ASSERT_TRUE(showActive(*other));
    QApplication::processEvents();
    EXPECT_EQ(e->text(), QStringLiteral("0"));
    EXPECT_EQ(e->m_bInvalidShown, 1);
}
