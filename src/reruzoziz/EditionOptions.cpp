/*
 * Lets the user choose between UTC and local time and applies the choice to the whole program. The
 * dialog starts from g_UseLocalTime; OnOK stores the new value there, writes it to the user
 * settings and then has the windows repainted. Cancel changes nothing.
 */
#include "reruzoziz/EditionOptions.h"

#include "automaton/ToolSettings.h"
#include "platform/SettingsStore.h"
#include "reruzoziz/ParamPanel.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reruzoziz {

CEditionOptions::CEditionOptions(QWidget* parent) : QDialog(parent) {
    controls::setCtrlId(*this, 174);
    setWindowTitle(QStringLiteral("Automation Tool for Flowmill V2 - Edition Options"));
    setFont(controls::designFont(QStringLiteral("Arial"), 9));
    auto* layout = new QVBoxLayout(this);
    auto* group = colouredGroup(this, QStringLiteral("Select the working Date/Time."), QColor(0, 0, 128), 1090);
    auto* choices = new QVBoxLayout(group);
    // Both buttons share the group as parent, which makes them exclude each other in Qt; reading
    // m_local alone is therefore enough in OnOK.
    m_utc = new QRadioButton(QStringLiteral("Work with UTC Date/Time"), group);
    m_local = new QRadioButton(QStringLiteral("Work with Local Date/Time"), group);
    controls::setCtrlId(*m_utc, 1005);
    controls::setCtrlId(*m_local, 1006);
    choices->addWidget(m_utc);
    choices->addWidget(m_local);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    controls::setCtrlId(*ok, controls::kIdOk);
    controls::setCtrlId(*cancel, controls::kIdCancel);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    (g_UseLocalTime ? m_local : m_utc)->setChecked(true);
    connect(ok, &QPushButton::clicked, this, &CEditionOptions::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CEditionOptions::OnOK() {
    // Set before the repaint, so that windows drawing from this flag already find the new value.
    g_UseLocalTime = m_local->isChecked();
    // Without the section the choice holds for this run only.
    platform::SettingsStore user(QStringLiteral("FlowmillV2"));
    writeUseLocalTime(user, g_UseLocalTime);
    if (m_repaintAll) {
        m_repaintAll();
    } else {
        // update() only queues a paint event, so the widgets are drawn once control is back in the
        // event loop.
        for (QWidget* w : QApplication::allWidgets()) w->update();
    }
    accept();
}

// An empty repaintAll is allowed and selects the repaint of all widgets in OnOK. exec() blocks
// until the dialog closes, so the dialog can live on the stack.
bool OnTimeReferenceOptions(QWidget* parent, std::function<void()> repaintAll) {
    CEditionOptions dialog(parent);
    dialog.m_repaintAll = std::move(repaintAll);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace reruzoziz
