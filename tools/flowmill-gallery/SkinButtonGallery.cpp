// Gallery pictures of the skinned buttons, the main Start/Stop captions, the row combo boxes,
// the mode radios and the group box.
#include "Gallery.h"

#include "widgets/ControlId.h"
#include "controls/CxSkinButton.h"
#include "widgets/DesignFonts.h"
#include "controls/MyButton.h"
#include "controls/MyComboBox.h"
#include "controls/RowControlColors.h"
#include "controls/SkinBitmaps.h"
#include "controls/SxGroupBox.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"

#include <QLineEdit>
#include <QWidget>
#include <vector>

namespace {
void renderSkinButton(gallery::Shooter& s) {
    // Each call builds a new button on a new stage, so no state carries over between the pictures.
    // The reference stays usable after the return because the stage owns the button, which lets
    // the caller press it before the shot.
    auto rowButton = [&s](bool enabled) -> CxSkinButton& {
        // A row's interface button: its picture, no text.
        QWidget& stage = s.stage(34, 26);
        auto* b = new CxSkinButton(&stage);
        b->setGeometry(10, 6, 14, 14);
        // The fourth bitmap is the disabled one; the other four slots share a single picture.
        b->SetSkin(controls::kRowButtonBitmap, controls::kRowButtonBitmap, controls::kRowButtonBitmap,
                   controls::kRowButtonDisabledBitmap, controls::kRowButtonBitmap, 0, 0, 1, 0);
        b->setEnabled(enabled);
        b->show();
        return *b;
    };
    rowButton(true);
    s.shot(QStringLiteral("row-normal"));
    rowButton(false);
    s.shot(QStringLiteral("row-disabled"));
    rowButton(true).setDown(true);  // a push button's check state is forced back to 0: press it
    s.shot(QStringLiteral("row-pressed"));
    // No skin is set here, so the button is drawn from its text and the colours given below.
    auto plain = [&s](bool enabled) -> CxSkinButton& {
        QWidget& stage = s.stage(110, 40);
        auto* b = new CxSkinButton(&stage);
        b->setGeometry(10, 6, 90, 28);
        b->setText(QStringLiteral("Save"));
        b->SetBkColor(0xFCFCF8);
        b->SetTextColor(controls::kNavy);
        b->setEnabled(enabled);
        b->show();
        return *b;
    };
    plain(true);
    s.shot(QStringLiteral("face-navy"));
    plain(false);
    s.shot(QStringLiteral("face-disabled"));
}

// The main window's pair after each of `steps` was applied in turn. The buttons start disabled,
// as the main window creates them, so an enabled Stop button takes its colours as in the program.
void mainPair(gallery::Shooter& s, const std::vector<MainButtonsInputs>& steps, const QString& state) {
    // The width is the sum of the layout: 10 + 150 + 10 + 150 + 10 = 330, two buttons with equal
    // margins and gap.
    QWidget& stage = s.stage(330, 70);
    auto* start = new CxSkinButton(&stage);
    start->setGeometry(10, 10, 150, 50);
    start->setFont(controls::designFont(QStringLiteral("Arial"), 10, true));
    auto* stop = new CxSkinButton(&stage);
    stop->setGeometry(170, 10, 150, 50);
    stop->setFont(controls::designFont(QStringLiteral("Arial"), 10, true));
    start->setEnabled(false);
    stop->setEnabled(false);
    start->show();
    stop->show();
    // The pair is registered with the class as a whole, not with this stage, so it has to be
    // withdrawn again at the end.
    CxSkinButton::SetMainButtons(start, stop);
    // The state reached by the previous picture is global. It is reset so that the first step is
    // worked out afresh and not compared with an old row.
    g_MainButtonsState = kNoMainButtonsRow;
    theApp.m_bStarted = 1;
    for (const MainButtonsInputs& inputs : steps) {
        // The lambda holds its own copy of the inputs, so the source does not depend on the loop
        // variable. EnableButton is called once per step to make the pair take up the new inputs
        // before the next step replaces them.
        CxSkinButton::SetMainButtonsSource([inputs] { return inputs; });
        stop->EnableButton(true);
    }
    s.shot(state);
    // Detaches the class from this stage's buttons and from the last inputs, so that later
    // pictures do not work on buttons that belong to an old stage. This must come after the shot.
    CxSkinButton::SetMainButtons(nullptr, nullptr);
    CxSkinButton::SetMainButtonsSource(nullptr);
    theApp.m_bStarted = 0;
}

// Each set of inputs is a copy of the one before with a few fields changed, and each picture
// replays the whole path to its state. The busy picture, for example, passes through idle, sending
// and both first, because the captions it shows are those left by the earlier steps.
void renderMainButtons(gallery::Shooter& s) {
    MainButtonsInputs idle;
    idle.started = true;
    idle.receiverPageExists = true;
    idle.canStartAnyReceiver = true;
    idle.startableIdleSenders = 1;
    mainPair(s, {idle}, QStringLiteral("row12-idle"));
    MainButtonsInputs sending = idle;
    sending.activeSenders = 1;
    sending.anySenderActive = true;
    mainPair(s, {idle, sending}, QStringLiteral("row9-sending"));
    MainButtonsInputs both = sending;
    both.receiving = true;
    mainPair(s, {idle, sending, both}, QStringLiteral("row11-both-running"));
    MainButtonsInputs busy = both;
    // Everything else stays as in `both`, so the change in the picture comes from this flag alone.
    busy.busy = true;
    mainPair(s, {idle, sending, both, busy}, QStringLiteral("busy"));  // captions stay, both off
}

void renderCombo(gallery::Shooter& s) {
    // The control id decides the row colours: 1269 gives the light row, 1270 the dark one, and 0
    // stands for a box outside the rows. The disabled entries repeat the two row ids so that they
    // can be compared with their enabled twins.
    struct Shot {
        int id;
        const char* state;
        bool enabled;
    };
    // The receiver page disables its rows while receiving; they keep their row colours.
    for (const Shot& shot : {Shot{1269, "row-light", true}, Shot{1270, "row-dark", true}, Shot{0, "plain", true},
                             Shot{1269, "row-light-disabled", false}, Shot{1270, "row-dark-disabled", false}}) {
        QWidget& stage = s.stage(110, 34);
        auto* c = new CMyComboBox(&stage);
        c->addItems({QStringLiteral("UDP"), QStringLiteral("TCP")});
        c->setGeometry(10, 6, 90, 22);
        // The id is given before the box is first shown, so it is already in place when the box is
        // painted.
        controls::setCtrlId(*c, shot.id);
        c->setEnabled(shot.enabled);
        c->show();
        s.shot(QString::fromLatin1(shot.state));
    }
}

void renderModeButtons(gallery::Shooter& s) {
    for (const int mode : {1, 0}) {
        // The global mode and the two check marks are set from the same value, so they agree in
        // both pictures. For mode 1 the unitary button is checked and the automatic one is not;
        // for mode 0 it is the reverse.
        g_Context.unitaryMode = static_cast<std::uint8_t>(mode);
        QWidget& stage = s.stage(140, 56);
        auto* unitary = new CMyButton(&stage);
        unitary->setText(QStringLiteral("Unitary Mode"));
        unitary->setGeometry(10, 6, 120, 20);
        controls::setCtrlId(*unitary, kIdUnitaryMode);
        unitary->setChecked(mode == 1);
        auto* automatic = new CMyButton(&stage);
        automatic->setText(QStringLiteral("Automatic Mode"));
        automatic->setGeometry(10, 30, 120, 20);
        controls::setCtrlId(*automatic, kIdAutomaticMode);
        automatic->setChecked(mode == 0);
        unitary->show();
        automatic->show();
        s.shot(mode == 1 ? QStringLiteral("unitary") : QStringLiteral("automatic"));
    }
    // The last pass leaves the mode at 0, so it is set back to 1 for the pictures that follow.
    g_Context.unitaryMode = 1;
}

void renderGroupBox(gallery::Shooter& s) {
    // Builds one group box on a new stage. Without `navy` no colour call is made and the box keeps
    // its own defaults, which gives the etched picture.
    auto box = [&s](int alignment, bool navy, bool enabled) {
        QWidget& stage = s.stage(220, 90);
        auto* g = new CSxGroupBox(&stage);
        g->setGeometry(10, 6, 200, 76);
        g->SetText(QStringLiteral("Export"), false);
        g->SetAlignment(alignment);
        if (navy) {
            g->SetTextColors(controls::kNavy, 0, false);
            g->SetLineColors(controls::kNavy, controls::kNavy, false);
        }
        // The field is a child of the stage and not of the group box. Disabling the box therefore
        // leaves the field enabled, and since it is created later it lies above the box.
        auto* field = new QLineEdit(QStringLiteral("stats.txt"), &stage);
        field->setGeometry(24, 34, 170, 22);
        g->setEnabled(enabled);
        g->show();
        field->show();
    };
    box(CSxGroupBox::kAlignLeft, false, true);
    s.shot(QStringLiteral("left-etched"));
    box(CSxGroupBox::kAlignCenter, true, true);
    s.shot(QStringLiteral("centre-navy"));
    box(CSxGroupBox::kAlignRight, true, true);
    s.shot(QStringLiteral("right-navy"));
    box(CSxGroupBox::kAlignCenter, true, false);
    s.shot(QStringLiteral("disabled"));
}

// The initialisers do the work: they register the renderers during static initialisation, and the
// constants are not read again.
const bool kSkinButton = gallery::registerControl("skinbutton", renderSkinButton);
const bool kMainButtons = gallery::registerControl("mainbuttons", renderMainButtons);
const bool kCombo = gallery::registerControl("mycombobox", renderCombo);
const bool kModeButtons = gallery::registerControl("modebuttons", renderModeButtons);
const bool kGroupBox = gallery::registerControl("groupbox", renderGroupBox);
}  // namespace
