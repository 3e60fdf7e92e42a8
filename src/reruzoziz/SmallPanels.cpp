#include "reruzoziz/SmallPanels.h"

#include "automaton/ToolSettings.h"
#include "widgets/ControlId.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cstdlib>

namespace reruzoziz {

namespace {

QTimeEdit* timePicker(QWidget* parent, int id) {
    auto* t = withId(new QTimeEdit(parent), id);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    t->setAlignment(Qt::AlignRight);
    return t;
}

int secondsOf(const QTime& t) { return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0; }
QTime timeOf(int seconds) { return QTime(0, 0).addSecs(seconds); }

}  // namespace

CComNoParameters::CComNoParameters(QWidget* parent) : CParamPanel(parent, 139) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("No parameters for this command"), this));
    layout->addStretch();
}

CComLoadContext::CComLoadContext(QWidget* parent) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    m_new = choiceButton(this, QStringLiteral("Load a new context"), 1037);
    m_file = choiceButton(this, QStringLiteral("Load a context file"), 1038);
    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    m_label = withId(new QLabel(QStringLiteral("Path and Filename: "), group), 1039);
    m_path = nameField(group, 1040);
    m_browse = panelButton(group, QStringLiteral("Browse ..."), 1086);
    row->addWidget(m_label);
    row->addWidget(m_path, 1);
    row->addWidget(m_browse);
    layout->addWidget(m_new);
    layout->addWidget(m_file);
    layout->addWidget(group);
    layout->addStretch();
    connect(m_new, &QRadioButton::clicked, this, [this] {
        m_new->setChecked(true);
        m_file->setChecked(false);
        applyChoice();
    });
    connect(m_file, &QRadioButton::clicked, this, [this] {
        m_file->setChecked(true);
        m_new->setChecked(false);
        applyChoice();
    });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString path =
            chooseFile(this, QStringLiteral("Load a Flowmill V2 context file"), m_path->text(),
                       QStringLiteral("Flowmill V2 context (*.Ctx)"), g_PublicFolders.contextFilesDir);
        if (!path.isEmpty()) takeBrowsedName(*this, *m_path, path);
    });
    show(LoadContextForm{});
}

void CComLoadContext::show(const LoadContextForm& form) {
    m_new->setChecked(form.newContext);
    m_file->setChecked(!form.newContext);
    showName(*m_path, form.path);
    applyChoice();
}

void CComLoadContext::applyChoice() {
    const bool file = m_file->isChecked() && !m_new->isChecked();
    m_path->setEnabled(file);
    m_label->setEnabled(file);
    m_browse->setEnabled(file);
}

void CComLoadContext::LoadFromLine(const ScenarioLine& line) {
    LoadContextForm form;
    form.load(line);
    show(form);
}

bool CComLoadContext::FillLine(ScenarioLine& line) {
    LoadContextForm form;
    form.newContext = m_new->isChecked();
    form.path = nameIn(*m_path);
    if (!report(form.check())) return false;
    form.fill(line.command.params);
    return true;
}

CComRepeat::CComRepeat(QWidget* parent) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("You should specify the number of iteration"), this);
    auto* row = new QHBoxLayout(group);
    m_counter = withId(new PanelField(group, 1, 9999, 4), 1041);
    row->addWidget(new QLabel(QStringLiteral("Counter:"), group));
    row->addWidget(m_counter);
    row->addStretch();
    layout->addWidget(group);
    layout->addStretch();
    m_counter->setText(QStringLiteral("1"));
}

void CComRepeat::LoadFromLine(const ScenarioLine& line) {
    RepeatForm form;
    form.counter = fromLatin1(m_counter->text());
    form.load(line);
    m_counter->setText(latin1(form.counter));
}

bool CComRepeat::FillLine(ScenarioLine& line) {
    RepeatForm form;
    form.counter = fromLatin1(m_counter->text());
    if (!report(form.check())) return false;
    form.fill(line.command.params);
    return true;
}

CComSetDelay::CComSetDelay(QWidget* parent) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    m_refreshOn = choiceButton(this, QStringLiteral("Refresh time for the GUI display (1 to 60 seconds)"), 1005);
    m_refresh = withId(new PanelField(this, 1, 60, 2), 1004);
    m_samplingOn = choiceButton(this, QStringLiteral("Throughput sampling period (1 to 60 seconds)"), 1006);
    m_sampling = withId(new PanelField(this, 1, 60, 2), 1007);
    layout->addWidget(m_refreshOn);
    layout->addWidget(m_refresh);
    layout->addWidget(m_samplingOn);
    layout->addWidget(m_sampling);
    auto* note = new QGroupBox(QStringLiteral("Note:"), this);
    auto* noteLayout = new QVBoxLayout(note);
    auto* text = new QLabel(
        QStringLiteral("These parameters apply to the Flowmill V2 GUI display and exported statistics."), note);
    text->setWordWrap(true);
    noteLayout->addWidget(text);
    layout->addWidget(note);
    layout->addStretch();
    connect(m_refreshOn, &QRadioButton::clicked, this, [this] {
        m_refreshOn->setChecked(true);
        m_samplingOn->setChecked(false);
        applyChoice();
    });
    connect(m_samplingOn, &QRadioButton::clicked, this, [this] {
        m_samplingOn->setChecked(true);
        m_refreshOn->setChecked(false);
        applyChoice();
    });
    m_refreshOn->setChecked(true);
    applyChoice();
}

void CComSetDelay::applyChoice() {
    const bool sampling = m_samplingOn->isChecked();
    m_sampling->setEnabled(sampling);
    m_refresh->setEnabled(!sampling);
}

void CComSetDelay::LoadFromLine(const ScenarioLine& line) {
    SetDelayForm form;
    form.load(line);
    m_refreshOn->setChecked(!form.samplingOn);
    m_samplingOn->setChecked(form.samplingOn);
    if (!form.refresh.empty()) m_refresh->setText(latin1(form.refresh));
    if (!form.sampling.empty()) m_sampling->setText(latin1(form.sampling));
    applyChoice();
}

bool CComSetDelay::FillLine(ScenarioLine& line) {
    SetDelayForm form;
    form.samplingOn = m_samplingOn->isChecked();
    form.refresh = fromLatin1(m_refresh->text());
    form.sampling = fromLatin1(m_sampling->text());
    if (!report(form.check())) return false;
    form.fill(line.command.params);
    return true;
}

CComIPExtra::CComIPExtra(QWidget* parent) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Specify the command line"), this);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(new QLabel(QStringLiteral("Command Line (respecting DOS syntax)"), group));
    auto* row = new QHBoxLayout;
    m_commandLine = nameField(group, 1040);
    auto* browse = panelButton(group, QStringLiteral("Browse ..."), 1086);
    row->addWidget(m_commandLine, 1);
    row->addWidget(browse);
    inner->addLayout(row);
    layout->addWidget(group);
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] {
        // Linux programs have no extension to filter on.
        const QString path = chooseFile(this, QStringLiteral("Load an external application"), m_commandLine->text(),
                                        QStringLiteral("All files (*)"), g_PublicFolders.productDir);
        if (!path.isEmpty()) takeBrowsedName(*this, *m_commandLine, path);
    });
}

void CComIPExtra::LoadFromLine(const ScenarioLine& line) {
    IPExtraForm form;
    form.load(line);
    showName(*m_commandLine, form.commandLine);
}

bool CComIPExtra::FillLine(ScenarioLine& line) {
    IPExtraForm form;
    form.commandLine = nameIn(*m_commandLine);
    const char* path = std::getenv("PATH");
    form.searchPath = path != nullptr ? path : "";
    if (!report(form.check())) return false;
    form.fill(line.command.params);
    return true;
}

CComWait::CComWait(QWidget* parent) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    // The resource's caption names UTC; the reference is the tool's setting, so it is dropped.
    m_dateTimeOn = choiceButton(this, QStringLiteral("Date and Time"), 1020);
    auto* dateGroup = new QGroupBox(this);
    auto* dateForm = new QFormLayout(dateGroup);
    m_dateLabel = withId(new QLabel(QStringLiteral("Date:"), dateGroup), 1022);
    m_date = withId(new QDateEdit(dateGroup), 1014);
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_timeLabel = withId(new QLabel(QStringLiteral("Time: "), dateGroup), 1023);
    m_time = timePicker(dateGroup, 1013);
    m_timeOnly = withId(new QCheckBox(QStringLiteral("Use only time information"), dateGroup), 1094);
    dateForm->addRow(m_dateLabel, m_date);
    dateForm->addRow(m_timeLabel, m_time);
    dateForm->addRow(m_timeOnly);
    m_periodOn = choiceButton(this, QStringLiteral("Period"), 1007);
    auto* periodGroup = new QGroupBox(this);
    auto* periodForm = new QFormLayout(periodGroup);
    m_daysLabel = withId(new QLabel(QStringLiteral("Day(s):"), periodGroup), 1024);
    m_days = withId(new PanelField(periodGroup, 1, 99, 2), 1021);
    m_periodLabel = withId(new QLabel(QStringLiteral("Duration: "), periodGroup), 1025);
    m_periodTime = timePicker(periodGroup, 1011);
    periodForm->addRow(m_daysLabel, m_days);
    periodForm->addRow(m_periodLabel, m_periodTime);
    m_durationOn = choiceButton(this, QStringLiteral("Duration"), 1009);
    m_durationTime = timePicker(this, 1012);
    layout->addWidget(m_dateTimeOn);
    layout->addWidget(dateGroup);
    layout->addWidget(m_periodOn);
    layout->addWidget(periodGroup);
    layout->addWidget(m_durationOn);
    layout->addWidget(m_durationTime);
    layout->addStretch();
    for (QRadioButton* r : {m_dateTimeOn, m_periodOn, m_durationOn}) {
        connect(r, &QRadioButton::clicked, this, [this, r] {
            for (QRadioButton* other : {m_dateTimeOn, m_periodOn, m_durationOn}) other->setChecked(other == r);
            applyGroups();
        });
    }
    connect(m_timeOnly, &QCheckBox::clicked, this, [this] { m_date->setEnabled(!m_timeOnly->isChecked()); });
    const QDateTime now = QDateTime::currentDateTime();
    show(WaitForm::defaults({now.date().year(), now.date().month(), now.date().day()},
                            now.time().msecsSinceStartOfDay() / 1000));
}

void CComWait::show(const WaitForm& form) {
    m_dateTimeOn->setChecked(form.choice == WaitForm::Choice::DateTime);
    m_periodOn->setChecked(form.choice == WaitForm::Choice::Period);
    m_durationOn->setChecked(form.choice == WaitForm::Choice::Duration);
    m_timeOnly->setChecked(form.timeOnly);
    m_date->setDate(QDate(form.date.year, form.date.month, form.date.day));
    m_time->setTime(timeOf(form.time));
    m_days->setText(latin1(form.days));
    m_periodTime->setTime(timeOf(form.periodTime));
    m_durationTime->setTime(timeOf(form.durationTime));
    applyGroups();
}

void CComWait::applyGroups() {
    const bool date = m_dateTimeOn->isChecked();
    const bool period = !date && m_periodOn->isChecked();
    const bool duration = !date && !period && m_durationOn->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_dateLabel, m_timeLabel, m_time, m_timeOnly})
        w->setEnabled(date);
    m_date->setEnabled(date && !m_timeOnly->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{m_daysLabel, m_periodLabel, m_periodTime}) w->setEnabled(period);
    m_days->setEnabled(period);
    m_durationTime->setEnabled(duration);
    m_periodOn->setChecked(period);
    m_durationOn->setChecked(duration);
}

WaitForm CComWait::form() const {
    WaitForm form;
    form.choice = m_dateTimeOn->isChecked() ? WaitForm::Choice::DateTime
                  : m_periodOn->isChecked() ? WaitForm::Choice::Period
                                            : WaitForm::Choice::Duration;
    form.timeOnly = m_timeOnly->isChecked();
    const QDate d = m_date->date();
    form.date = {d.year(), d.month(), d.day()};
    form.time = secondsOf(m_time->time());
    form.days = fromLatin1(m_days->text());
    form.periodTime = secondsOf(m_periodTime->time());
    form.durationTime = secondsOf(m_durationTime->time());
    return form;
}

void CComWait::LoadFromLine(const ScenarioLine& line) {
    WaitForm f = form();
    const QDate today = QDateTime::currentDateTimeUtc().date();
    f.load(line, {today.year(), today.month(), today.day()});
    show(f);
}

bool CComWait::FillLine(ScenarioLine& line) {
    form().fill(line.command.params);
    return true;
}

}  // namespace reruzoziz
