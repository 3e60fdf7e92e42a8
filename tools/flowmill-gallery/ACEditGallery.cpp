// Gallery pictures of the auto-complete address field and its drop-down list.
#include "Gallery.h"

#include "controls/ACEdit.h"
#include "controls/ACListWnd.h"
#include "controls/AddressHistory.h"
#include "widgets/ControlId.h"
#include "core/FlowmillApp.h"

#include <QLabel>
#include <QWidget>

namespace {
// The function-local static lives as long as the process, so the history is filled once and the
// same ten entries serve each field. Nine of them begin with "1" and four with "192.168.1",
// counting 192.168.10.1.
AddressHistory& history() {
    static AddressHistory h;
    if (h.size() == 0) {
        for (const char* text : {"192.168.1.20", "192.168.1.7", "192.168.10.1", "10.0.0.1", "host.example",
                                 "192.168.1.200", "192.168.2.1", "192.168.3.1", "192.168.4.1", "192.168.5.1"}) {
            h.add(QString::fromLatin1(text));
        }
    }
    return h;
}

CACEdit& field(gallery::Shooter& s, const QString& text, int height = 34) {
    // The default height frames the field evenly: 6 above, 22 for the field and 6 below make 34,
    // as 10 + 160 + 10 make the width.
    QWidget& stage = s.stage(180, height);
    // The stage is the parent and owns the field, so the returned reference is good only while
    // that stage exists.
    auto* e = new CACEdit(&stage);
    e->setGeometry(10, 6, 160, 22);
    e->SetMode(CACEdit::kModeNavigateEmpty, &history());
    e->SetProgramText(text);
    e->show();
    return *e;
}

// Types `typed` into a focused field and pictures the stage with the open list drawn under it.
void shotOpenList(gallery::Shooter& s, const QString& state, const QString& typed, int moves) {
    // A height of 190 leaves 162 pixels under the field for the copy of the list.
    CACEdit& e = field(s, QString(), 190);
    s.focus(e);
    e.insert(typed);
    for (int i = 0; i < moves; ++i) {
        e.HandleKey(Qt::Key_Down, false);
    }
    CACListWnd* list = e.m_DropList;
    if (list->isVisible()) {
        // The list's pixels are grabbed while it is still visible, and the label holding them is a
        // child of the stage, so they become part of its picture. If no list opened, the field is
        // pictured alone.
        auto* copy = new QLabel(e.parentWidget());
        copy->setPixmap(list->grab());
        // bottomLeft() is the last row inside the field, 6 + 22 - 1 = 27, so the added pixel puts
        // the copy at 28, directly below it.
        copy->move(e.geometry().bottomLeft() + QPoint(0, 1));
        copy->show();
        list->hide();
        s.focus(e);
    }
    s.shot(state);
}

void renderACEdit(gallery::Shooter& s) {
    // The flag belongs to the whole application, so its value is kept here and put back after the
    // last picture.
    const std::uint8_t wasActive = theApp.m_bAutoCompleteActive;
    theApp.m_bAutoCompleteActive = 1;
    field(s, QStringLiteral("192.168.1.20"));
    s.shot(QStringLiteral("normal"));
    field(s, QStringLiteral("192.168.1.20")).setEnabled(false);
    s.shot(QStringLiteral("disabled"));
    CACEdit& focused = field(s, QStringLiteral("10.0.0.1"));
    s.focus(focused);
    s.shot(QStringLiteral("focused"));
    CACEdit& light = field(s, QStringLiteral("192.168.1.7"));
    // Both row pictures carry the same address, so a difference between them comes from the id set
    // here, before the shot.
    controls::setCtrlId(light, 1003);
    s.shot(QStringLiteral("row-light"));
    CACEdit& dark = field(s, QStringLiteral("192.168.1.7"));
    controls::setCtrlId(dark, 1238);
    s.shot(QStringLiteral("row-dark"));
    CACEdit& invalid = field(s, QStringLiteral("no.such.host"));
    controls::setCtrlId(invalid, 1237);
    invalid.rowState().m_bInvalidShown = 1;
    invalid.rowState().m_bAddressUnusable = 1;
    s.shot(QStringLiteral("invalid"));
    shotOpenList(s, QStringLiteral("dropdown"), QStringLiteral("192.168.1"), 0);
    shotOpenList(s, QStringLiteral("dropdown-selected"), QStringLiteral("192.168.1"), 2);
    shotOpenList(s, QStringLiteral("dropdown-scroll"), QStringLiteral("1"), 0);
    theApp.m_bAutoCompleteActive = wasActive;
}

const bool kACEdit = gallery::registerControl("acedit", renderACEdit);
}  // namespace
