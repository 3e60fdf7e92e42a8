/*
 * Builds the parameter panels for starting, setting and stopping connections and for choosing an
 * interface, and moves their values between widgets and scenario lines. A line is loaded into a
 * plain form struct, which is then shown in the widgets; on the way back the widgets are read into
 * a form, the form is checked, and only a form that passes is written to the line's parameters.
 * The start and set panels share one generator block. Handlers on `clicked` do not run when code
 * sets a check box, so the functions that show a form must also set which fields are enabled.
 */
#include "reruzoziz/ConnectionPanels.h"

#include "widgets/ControlId.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace reruzoziz {

namespace {

// The entries' order matters to callers: the forms store a choice as its index in the list, not as
// its text.
QComboBox* dropList(QWidget* parent, int id, std::initializer_list<const char*> entries) {
    auto* c = withId(new QComboBox(parent), id);
    for (const char* e : entries) c->addItem(QString::fromLatin1(e));
    return c;
}

QString fieldOf(const std::string& s) { return QString::fromStdString(s); }
// Text goes out as UTF-8 and fieldOf() reads it back as UTF-8, so a host name survives the round
// trip unchanged.
std::string textOf(const QLineEdit* e) { return e->text().toStdString(); }

// Kept as a constant because applyProtocol() puts this title back after ICMP has replaced it.
const QString kGeneratorCaption = QStringLiteral("Data Size and Inter Packet Delay (IPD)");
const QString kDelayCaption = QStringLiteral("IPD (in ms): ");

// Builds the generator group into `layout`; `throughputText` is the box's caption.
GeneratorControls buildGenerator(QWidget* parent, QBoxLayout* layout, const QString& throughputText, int groupId,
                                 int sizeLabelId, int delayLabelId, int rateGroupId, int rateLabelId) {
    // The struct only holds pointers; the widgets belong to their Qt parents, so returning it by
    // value hands over no ownership.
    GeneratorControls g;
    g.group = withId(new QGroupBox(kGeneratorCaption, parent), groupId);
    auto* grid = new QGridLayout(g.group);
    g.dataSizeLabel = withId(new QLabel(QStringLiteral("Data Size (in bytes): "), g.group), sizeLabelId);
    g.dataSize = withId(new PanelField(g.group, 1, 65535, 5), 1074);
    g.delayLabel = withId(new QLabel(kDelayCaption, g.group), delayLabelId);
    g.delay = withId(new PanelField(g.group, 0, 9999, 4), 1076);
    // One row each, the groups one above the other: side by side they would cut their captions.
    grid->addWidget(g.dataSizeLabel, 0, 0);
    grid->addWidget(g.dataSize, 0, 1);
    grid->addWidget(g.delayLabel, 0, 2);
    grid->addWidget(g.delay, 0, 3);
    // A child of the panel, not of g.group: the two boxes stand one below the other and have to be
    // hidden separately.
    g.rateGroup = new QGroupBox(parent);
    // An id of 0 means that the rate box gets none, as in the start panel.
    if (rateGroupId != 0) controls::setCtrlId(*g.rateGroup, rateGroupId);
    auto* rate = new QGridLayout(g.rateGroup);
    g.throughputOn = withId(new QCheckBox(g.rateGroup), 1007);
    g.throughputLabel = withId(new QLabel(QStringLiteral("Value: "), g.rateGroup), rateLabelId);
    g.throughput = withId(new PanelField(g.rateGroup, 8, 999999, 6), 1766);
    g.adjustDataSize = choiceButton(g.rateGroup, QString(), 1764);
    g.adjustDelay = choiceButton(g.rateGroup, QString(), 1765);
    rate->addLayout(wrappedCaption(g.throughputOn, throughputText), 0, 0, 1, 3);
    rate->addWidget(g.throughputLabel, 1, 0);
    rate->addWidget(g.throughput, 1, 1);
    rate->addLayout(wrappedCaption(g.adjustDataSize, QStringLiteral("Data size adjustable")), 1, 2);
    rate->addLayout(wrappedCaption(g.adjustDelay, QStringLiteral("Inter packet delay adjustable")), 2, 2);
    rate->setColumnStretch(2, 1);
    layout->addWidget(g.group);
    layout->addWidget(g.rateGroup);
    // The handlers outlive this function, so they capture a copy of the pointers instead of the
    // local `g`. The copy has to be taken after the last control is created, or they would hold
    // pointers that are not set yet.
    const GeneratorControls copy = g;
    QObject::connect(g.throughputOn, &QCheckBox::clicked, parent, [copy] { copy.applyThroughputMode(); });
    // The handlers of the two buttons keep the pair exclusive themselves. Checking the clicked one
    // again means a second click on it cannot leave both off. The field on the chosen side becomes
    // editable and the other is locked.
    QObject::connect(g.adjustDataSize, &QRadioButton::clicked, parent, [copy] {
        copy.adjustDataSize->setChecked(true);
        copy.adjustDelay->setChecked(false);
        copy.dataSize->setEnabled(true);
        copy.delay->setEnabled(false);
    });
    QObject::connect(g.adjustDelay, &QRadioButton::clicked, parent, [copy] {
        copy.adjustDelay->setChecked(true);
        copy.adjustDataSize->setChecked(false);
        copy.delay->setEnabled(true);
        copy.dataSize->setEnabled(false);
    });
    return g;
}

// Sets values only. The caller follows with applyThroughputMode(), since setChecked() does not
// emit `clicked` and the fields would otherwise keep their former enabled state.
void showGenerator(const GeneratorControls& g, bool throughputOn, bool adjustDataSize, const std::string& throughput,
                   const std::string& dataSize, const std::string& delay) {
    g.throughputOn->setChecked(throughputOn);
    g.adjustDataSize->setChecked(adjustDataSize);
    g.adjustDelay->setChecked(!adjustDataSize);
    g.throughput->setText(fieldOf(throughput));
    g.dataSize->setText(fieldOf(dataSize));
    g.delay->setText(fieldOf(delay));
}

}  // namespace

// With the throughput off, data size and delay are both editable and the rate controls are grey.
// With it on, just one of the two is editable: if the data size is the adjustable side, dataSize
// is enabled and delay is locked, and the other way round.
void GeneratorControls::applyThroughputMode() const {
    const bool on = throughputOn->isChecked();
    throughput->setEnabled(on);
    throughputLabel->setEnabled(on);
    adjustDataSize->setEnabled(on);
    adjustDelay->setEnabled(on);
    const bool dataSide = adjustDataSize->isChecked();
    dataSize->setEnabled(!on || dataSide);
    delay->setEnabled(!on || !dataSide);
}

// `binaryUnits` selects the rate caption and the volume units once, at construction; an open panel
// does not follow a later change of the setting. The signals are connected after the lists are
// filled, so filling them does not run the handlers, and the final show() needs every control to
// exist.
CComStartCnx::CComStartCnx(QWidget* parent, bool binaryUnits) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    m_connections = new ConnectionBoxesGroup(this, QString(), false);
    layout->addWidget(m_connections);
    auto* hostGroup = new QGroupBox(QStringLiteral("Destination IP Address or Host Name"), this);
    auto* hostRow = new QHBoxLayout(hostGroup);
    m_host = textField(hostGroup, 90, 1068);
    hostRow->addWidget(m_host);
    layout->addWidget(hostGroup);
    auto* portRow = new QHBoxLayout;
    auto* portGroup = new QGroupBox(QStringLiteral("Port and Protocol"), this);
    auto* portLayout = new QHBoxLayout(portGroup);
    m_portLabel = withId(new QLabel(QStringLiteral("Port:"), portGroup), 1096);
    m_port = withId(new PanelField(portGroup, 1, 65535, 5), 1069);
    // ICMP is at index 3; applyProtocol() compares this index with kProtocolIcmp, so a new entry
    // in front of it would shift the test.
    m_protocol = dropList(portGroup, 1070, {"None", "TCP", "UDP", "ICMP"});
    portLayout->addWidget(m_portLabel);
    portLayout->addWidget(m_port);
    portLayout->addWidget(new QLabel(QStringLiteral("Protocol: "), portGroup));
    portLayout->addWidget(m_protocol);
    auto* dscpGroup = new QGroupBox(QStringLiteral("DSCP"), this);
    auto* dscpLayout = new QHBoxLayout(dscpGroup);
    m_dscp = withId(PanelField::hexPair(dscpGroup), 1004);
    dscpLayout->addWidget(new QLabel(QStringLiteral("Value: "), dscpGroup));
    dscpLayout->addWidget(m_dscp);
    portRow->addWidget(portGroup, 3);
    portRow->addWidget(dscpGroup, 1);
    layout->addLayout(portRow);
    const QString rateText = binaryUnits ? QStringLiteral("Mean throughput per connection (in Kib/s, min. is 8 Kib/s)")
                                         : QStringLiteral("Mean throughput per connection (in kb/s, min. is 8 kb/s)");
    m_gen = buildGenerator(this, layout, rateText, 1098, 0, 1099, 0, 1097);
    auto* amount = new QHBoxLayout;
    m_volumeOn = withId(new QCheckBox(QStringLiteral("Volume per connection"), this), 1005);
    m_volume = withId(new PanelField(this, 1, 9999, 4), 1008);
    m_unit = withId(new QComboBox(this), 1015);
    // The unit is also saved as an index, so both unit sets depend on the order that
    // volumeUnitEntries() returns.
    for (const std::string& u : volumeUnitEntries(binaryUnits)) m_unit->addItem(latin1(u));
    m_durationOn = withId(new QCheckBox(QStringLiteral("Duration"), this), 1006);
    m_duration = withId(new QTimeEdit(this), 1017);
    m_duration->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    amount->addWidget(m_volumeOn);
    amount->addWidget(m_volume);
    amount->addWidget(m_unit);
    amount->addWidget(m_durationOn);
    amount->addWidget(m_duration);
    layout->addLayout(amount);
    layout->addStretch();

    connect(m_protocol, &QComboBox::currentIndexChanged, this, [this] { applyProtocol(); });
    // Volume and duration exclude each other, but both may be off: clicking a checked box clears
    // it and leaves the other one cleared too. The fields of the box that was not clicked are
    // locked at the same time.
    connect(m_volumeOn, &QCheckBox::clicked, this, [this] {
        m_unit->setEnabled(m_volumeOn->isChecked());
        m_volume->setEnabled(m_volumeOn->isChecked());
        m_durationOn->setChecked(false);
        m_duration->setEnabled(false);
    });
    connect(m_durationOn, &QCheckBox::clicked, this, [this] {
        m_duration->setEnabled(m_durationOn->isChecked());
        m_volumeOn->setChecked(false);
        m_unit->setEnabled(false);
        m_volume->setEnabled(false);
    });
    // Starts the panel from the form's defaults and brings the enabled states in line with them.
    show(StartCnxForm{});
}

// The order counts: the general enabled states come first and applyProtocol() last, because ICMP
// greys out controls that the earlier steps may just have enabled.
void CComStartCnx::show(const StartCnxForm& f) {
    m_connections->setValue(f.connections);
    m_host->setText(fieldOf(f.host));
    m_port->setText(fieldOf(f.port));
    m_dscp->setText(fieldOf(f.dscp));
    m_unit->setCurrentIndex(f.unit);
    m_volume->setText(fieldOf(f.volume));
    m_volumeOn->setChecked(f.volumeOn);
    m_durationOn->setChecked(f.durationOn);
    // The duration is shown as a time of day, so 3661 seconds appear as 01:01:01. The field holds
    // less than 24 hours; QTime wraps at midnight.
    m_duration->setTime(QTime(0, 0).addSecs(f.durationSeconds));
    showGenerator(m_gen, f.throughputOn, f.adjustDataSize, f.throughput, f.dataSize, f.delay);
    m_gen.applyThroughputMode();
    m_unit->setEnabled(f.volumeOn);
    m_volume->setEnabled(f.volumeOn);
    m_duration->setEnabled(f.durationOn);
    // Blocked so that applyProtocol() runs once, by the call below. That call is needed in either
    // case: setting an index that is already current emits nothing.
    const QSignalBlocker block(m_protocol);
    m_protocol->setCurrentIndex(f.protocol);
    applyProtocol();
}

// ICMP has no port, rate or volume here, so those controls are locked, while their values and
// check marks stay. Leaving ICMP therefore restores the former state from the check boxes. The
// duration is not touched on the ICMP path.
void CComStartCnx::applyProtocol() {
    const bool icmp = m_protocol->currentIndex() == kProtocolIcmp;
    if (icmp) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_port, m_portLabel, m_gen.throughput, m_gen.throughputOn,
                                                          m_gen.adjustDataSize, m_gen.adjustDelay,
                                                          m_gen.throughputLabel, m_volume, m_volumeOn, m_unit})
            w->setEnabled(false);
        // The delay field is reused as the reply timeout, so its label and the group title change
        // with the protocol; the value typed in it stays.
        m_gen.delayLabel->setText(QStringLiteral("RT (in ms):"));
        m_gen.group->setTitle(QStringLiteral("Data Size and Reply Timeout(RT)"));
        return;
    }
    m_port->setEnabled(true);
    m_portLabel->setEnabled(true);
    m_gen.delayLabel->setText(QStringLiteral("IPD (in ms):"));
    m_gen.group->setTitle(kGeneratorCaption);
    // Only the check box is enabled directly. The controls that depend on it follow from its state
    // in applyThroughputMode(), so an unchecked throughput does not come back with an editable
    // rate.
    m_gen.throughputOn->setEnabled(true);
    m_gen.applyThroughputMode();
    m_volumeOn->setEnabled(true);
    m_unit->setEnabled(m_volumeOn->isChecked());
    m_volume->setEnabled(m_volumeOn->isChecked());
    m_duration->setEnabled(m_durationOn->isChecked());
}

// Reads locked controls too, so a throughput typed before switching to ICMP is still in the form
// and in whatever is shown from it. Numbers stay text here; check() is run on them in FillLine().
StartCnxForm CComStartCnx::form() const {
    StartCnxForm f;
    f.connections = m_connections->value();
    f.host = textOf(m_host);
    f.port = textOf(m_port);
    f.dscp = textOf(m_dscp);
    f.dataSize = textOf(m_gen.dataSize);
    f.delay = textOf(m_gen.delay);
    f.throughput = textOf(m_gen.throughput);
    f.volume = textOf(m_volume);
    f.protocol = m_protocol->currentIndex();
    f.unit = m_unit->currentIndex();
    f.volumeOn = m_volumeOn->isChecked();
    f.durationOn = m_durationOn->isChecked();
    // The reverse of show(): 01:01:01 is 3,661,000 ms and gives 3661.
    f.durationSeconds = m_duration->time().msecsSinceStartOfDay() / 1000;
    f.throughputOn = m_gen.throughputOn->isChecked();
    f.adjustDataSize = m_gen.adjustDataSize->isChecked();
    return f;
}

// Starts from the panel's present contents, not from the defaults, so a field that load() leaves
// alone keeps what the panel shows.
void CComStartCnx::LoadFromLine(const ScenarioLine& line) {
    StartCnxForm f = form();
    f.load(line);
    show(f);
}

// On a failed check the line is left as it was and false is returned. On success only the
// command's parameters are passed on for writing; this function does not touch the indent or the
// comment.
bool CComStartCnx::FillLine(ScenarioLine& line) {
    const StartCnxForm f = form();
    if (!report(f.check())) return false;
    f.fill(line.command.params);
    return true;
}

// Differs from the start panel in its working mode, which decides whether the generator boxes, the
// file box or neither is visible. As there, the lists are filled before their signals are
// connected and show() comes last.
CComSetCnx::CComSetCnx(QWidget* parent) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    m_connections = new ConnectionBoxesGroup(this, QStringLiteral("Connections to set"), true);
    layout->addWidget(m_connections);
    auto* hostGroup = new QGroupBox(QStringLiteral("Remote IP Address or Host Name"), this);
    auto* hostRow = new QHBoxLayout(hostGroup);
    m_host = textField(hostGroup, 90, 1068);
    hostRow->addWidget(m_host);
    layout->addWidget(hostGroup);
    auto* portGroup = new QGroupBox(QStringLiteral("Listening to Port and Protocol with a Working Mode"), this);
    auto* portLayout = new QHBoxLayout(portGroup);
    m_port = withId(new PanelField(portGroup, 1, 65535, 5), 1069);
    // No ICMP entry here, so the generator's captions and its delay field keep one meaning in this
    // panel.
    m_protocol = dropList(portGroup, 1070, {"None", "TCP", "UDP"});
    m_mode = withId(new QComboBox(portGroup), 1006);
    // The list follows the order of kWorkingModes, and applyMode() compares the index with the
    // kMode constants, so the two have to stay in step.
    for (const char* mode : kWorkingModes) m_mode->addItem(QString::fromLatin1(mode));
    portLayout->addWidget(new QLabel(QStringLiteral("Port:"), portGroup));
    portLayout->addWidget(m_port);
    portLayout->addWidget(new QLabel(QStringLiteral("Protocol: "), portGroup));
    portLayout->addWidget(m_protocol);
    portLayout->addWidget(m_mode);
    layout->addWidget(portGroup);
    // The receiver's caption keeps decimal units whatever the setting.
    m_gen = buildGenerator(this, layout, QStringLiteral("Mean throughput per connection (in kb/s, min. is 8 kb/s)"),
                           1027, 1087, 1088, 15843, 1085);
    m_fileGroup = withId(new QGroupBox(QStringLiteral("Filename"), this), 1090);
    auto* fileRow = new QHBoxLayout(m_fileGroup);
    m_file = nameField(m_fileGroup, 1041);
    m_browse = panelButton(m_fileGroup, QStringLiteral("Browse ..."), 1089);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    layout->addWidget(m_fileGroup);
    layout->addStretch();
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { applyMode(); });
    connect(m_protocol, &QComboBox::currentIndexChanged, this, [this] { applyMode(); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString path =
            chooseFile(this, QStringLiteral("Data file"), m_file->text(), QStringLiteral("All files (*)"), {});
        // An empty path means that no file was chosen; the name already in the field then stays.
        if (!path.isEmpty()) takeBrowsedName(*this, *m_file, path);
    });
    show(SetCnxForm{});
}

// Sets the values of the hidden boxes as well, so a later change of mode brings them up already
// filled.
void CComSetCnx::show(const SetCnxForm& f) {
    m_connections->setValue(f.connections);
    m_host->setText(fieldOf(f.host));
    m_port->setText(fieldOf(f.port));
    showName(*m_file, f.file);
    showGenerator(m_gen, f.throughputOn, f.adjustDataSize, f.throughput, f.dataSize, f.delay);
    m_gen.applyThroughputMode();
    // Both lists are blocked so that the visibility is worked out once, after both indexes are
    // set. The call at the end also covers an index that did not change and would have emitted
    // nothing.
    const QSignalBlocker blockProtocol(m_protocol);
    const QSignalBlocker blockMode(m_mode);
    m_protocol->setCurrentIndex(f.protocol);
    m_mode->setCurrentIndex(f.mode);
    applyMode();
}

// Generator mode shows the two generator boxes and the two file modes show the file box; in the
// remaining modes all three are hidden. Hiding does not clear anything, so switching away and back
// keeps the entries.
void CComSetCnx::applyMode() {
    const int mode = m_mode->currentIndex();
    const bool generator = mode == kModeGenerator;
    const bool file = mode == kModeAbsorberFile || mode == kModeEchoerFile;
    m_gen.group->setVisible(generator);
    m_gen.rateGroup->setVisible(generator);
    m_fileGroup->setVisible(file);
    // The two file modes share one box and differ in its title, so the title is set again on each
    // change to a file mode.
    if (file) m_fileGroup->setTitle(QString::fromLatin1(panelMessageText(mode == kModeAbsorberFile ? kMsgAbsorberFile
                                                                                                     : kMsgEchoerFile)));
}

// Takes the fields of every mode, visible or not; the form carries the mode along with them.
SetCnxForm CComSetCnx::form() const {
    SetCnxForm f;
    f.connections = m_connections->value();
    f.host = textOf(m_host);
    f.port = textOf(m_port);
    f.dataSize = textOf(m_gen.dataSize);
    f.delay = textOf(m_gen.delay);
    f.throughput = textOf(m_gen.throughput);
    f.file = nameIn(*m_file);
    f.protocol = m_protocol->currentIndex();
    f.mode = m_mode->currentIndex();
    f.throughputOn = m_gen.throughputOn->isChecked();
    f.adjustDataSize = m_gen.adjustDataSize->isChecked();
    return f;
}

// As in the start panel, the form begins with the widgets' contents, so anything load() does not
// set is shown again as it was.
void CComSetCnx::LoadFromLine(const ScenarioLine& line) {
    SetCnxForm f = form();
    f.load(line);
    show(f);
}

// The check comes before the write, so a rejected form cannot leave the parameters half changed.
bool CComSetCnx::FillLine(ScenarioLine& line) {
    const SetCnxForm f = form();
    if (!report(f.check())) return false;
    f.fill(line.command.params);
    return true;
}

CComStopCnx::CComStopCnx(QWidget* parent) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    m_connections = new ConnectionBoxesGroup(this, QStringLiteral("Connections to stop"), true);
    layout->addWidget(m_connections);
    layout->addStretch();
}

// The connections are the only input of this panel, so the form starts from its defaults and
// nothing shown before is carried over.
void CComStopCnx::LoadFromLine(const ScenarioLine& line) {
    StopCnxForm f;
    f.load(line);
    m_connections->setValue(f.connections);
}

// Returns false without touching the line when the chosen connections do not pass the check.
bool CComStopCnx::FillLine(ScenarioLine& line) {
    StopCnxForm f;
    f.connections = m_connections->value();
    if (!report(f.check())) return false;
    f.fill(line.command.params);
    return true;
}

CComSelectInterface::CComSelectInterface(QWidget* parent) : CParamPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* versionGroup = new QGroupBox(QStringLiteral("IP Version"), this);
    auto* versionRow = new QHBoxLayout(versionGroup);
    m_ipv4 = choiceButton(versionGroup, QStringLiteral("IPv4"), 1042);
    m_ipv6 = choiceButton(versionGroup, QStringLiteral("IPv6"), 1043);
    versionRow->addWidget(m_ipv4);
    versionRow->addWidget(m_ipv6);
    layout->addWidget(versionGroup);
    auto* localGroup = new QGroupBox(QStringLiteral("Local IP Address (optional)"), this);
    auto* localRow = new QHBoxLayout(localGroup);
    m_local = textField(localGroup, 90, 1044);
    localRow->addWidget(m_local);
    layout->addWidget(localGroup);
    m_connections = new ConnectionBoxesGroup(this, QStringLiteral("Connections to set"), true);
    layout->addWidget(m_connections);
    layout->addStretch();
    // Each handler sets both buttons, so exactly one version is chosen after a click, even a click
    // on the button that was already on.
    connect(m_ipv4, &QRadioButton::clicked, this, [this] {
        m_ipv4->setChecked(true);
        m_ipv6->setChecked(false);
    });
    connect(m_ipv6, &QRadioButton::clicked, this, [this] {
        m_ipv6->setChecked(true);
        m_ipv4->setChecked(false);
    });
    show(SelectInterfaceForm{});
}

// One flag drives both buttons in opposite directions, which gives the same either-or state that
// the click handlers keep.
void CComSelectInterface::show(const SelectInterfaceForm& f) {
    m_connections->setValue(f.connections);
    m_ipv4->setChecked(!f.ipv6);
    m_ipv6->setChecked(f.ipv6);
    m_local->setText(fieldOf(f.localAddress));
}

// Starts from a fresh form: an address left from the previous line is replaced by the loaded or
// default one.
void CComSelectInterface::LoadFromLine(const ScenarioLine& line) {
    SelectInterfaceForm f;
    f.load(line);
    show(f);
}

bool CComSelectInterface::FillLine(ScenarioLine& line) {
    SelectInterfaceForm f;
    f.connections = m_connections->value();
    // Reading one button is enough, because the two are always set as opposites.
    f.ipv6 = m_ipv6->isChecked();
    f.localAddress = textOf(m_local);
    if (!report(f.check())) return false;
    f.fill(line.command.params);
    return true;
}

}  // namespace reruzoziz
