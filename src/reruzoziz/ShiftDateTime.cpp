#include "reruzoziz/ShiftDateTime.h"

#include "automaton/PartModel.h"
#include "automaton/WaitShift.h"
#include "reruzoziz/ParamPanel.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace reruzoziz {

namespace {

std::vector<ScenarioLine> linesOf(const PartModel& part) {
    std::vector<ScenarioLine> lines;
    for (int i = 0; i < part.lineCount(); ++i) lines.push_back(part.line(i));
    return lines;
}

QLabel* brownLabel(const QString& text, QWidget* parent, int id) {
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(128, 64, 64));
    label->setPalette(p);
    controls::setCtrlId(*label, id);
    return label;
}

}  // namespace

CShiftDateTime::CShiftDateTime(QWidget* parent, PartModel& part) : QDialog(parent), m_part(part) {
    controls::setCtrlId(*this, 175);
    setWindowTitle(QStringLiteral("Automation Tool for Flowmill V2 - Shift Date and Time"));
    setFont(controls::designFont(QStringLiteral("Arial"), 9));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("This function modifies the first Date/Time of the current part of the scenario. When a new "
                       "Date/Time is specified, the other values are modified automatically and the period between "
                       "two values is respected."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(brownLabel(QStringLiteral("First Date/Time find in this scenario:"), this, 1092));
    m_firstStatic = brownLabel(QString(), this, 1091);
    firstRow->addWidget(m_firstStatic);
    firstRow->addStretch();
    layout->addLayout(firstRow);
    m_group = colouredGroup(this, QStringLiteral("Change this Date/Time value"), QColor(0, 0, 128), 1095);
    auto* form = new QFormLayout(m_group);
    m_datePicker = new QDateEdit(m_group);
    m_datePicker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_datePicker->setAlignment(Qt::AlignRight);
    m_timePicker = new QTimeEdit(m_group);
    m_timePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_timePicker->setAlignment(Qt::AlignRight);
    controls::setCtrlId(*m_datePicker, 1014);
    controls::setCtrlId(*m_timePicker, 1013);
    form->addRow(new QLabel(QStringLiteral("Date:"), m_group), m_datePicker);
    form->addRow(new QLabel(QStringLiteral("Time: "), m_group), m_timePicker);
    layout->addWidget(m_group);
    auto* buttons = new QHBoxLayout;
    auto* shift = new QPushButton(QStringLiteral("Shift"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    controls::setCtrlId(*shift, controls::kIdOk);
    controls::setCtrlId(*cancel, controls::kIdCancel);
    shift->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(shift);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    const QDateTime now = QDateTime::currentDateTime();
    m_datePicker->setDate(now.date());
    m_timePicker->setTime(now.time());
    FindFirstWait();
    m_firstStatic->setText(m_firstText);
    connect(shift, &QPushButton::clicked, this, &CShiftDateTime::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CShiftDateTime::FindFirstWait() {
    const std::vector<ScenarioLine> lines = linesOf(m_part);
    m_firstIndex = reruzoziz::FindFirstWait(lines);
    if (m_firstIndex < 0) return;
    const ScenarioLine& first = lines[static_cast<std::size_t>(m_firstIndex)];
    m_part.MarkFailedLine(m_firstIndex);
    m_firstTime = waitCalendarSeconds(first);
    m_firstText = QString::fromStdString(waitDateText(first));
}

void CShiftDateTime::OnOK() {
    std::vector<ScenarioLine> lines = linesOf(m_part);
    const QDate d = m_datePicker->date();
    const QTime t = m_timePicker->time();
    const std::vector<int> changed =
        shiftWaits(lines, {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
    if (!changed.empty()) {
        m_part.setLines(std::move(lines));
        for (const int index : changed) m_part.MarkFailedLine(index);
    }
    accept();
}

bool RunShiftDateTime(QWidget* parent, PartModel& part) {
    CShiftDateTime dialog(parent, part);
    const bool shifted = dialog.exec() == QDialog::Accepted && dialog.firstIndex() >= 0;
    part.MarkFailedLine(-1);
    return shifted;
}

}  // namespace reruzoziz
