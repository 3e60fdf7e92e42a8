/*
 * Builds two parameter panels and moves their values between a ScenarioLine and the screen. Both
 * work in the same order: LoadFromLine parses the line into a form object and displays it, and
 * FillLine checks a form before it writes the line's parameters, so a refused check leaves the
 * line as it was. They differ in where the edited state lives. The statistics panel keeps it in
 * its widgets and builds a new form for each load or fill, while the columns panel keeps it in
 * m_form and redraws its lists from there.
 */
#include "reruzoziz/StatisticsPanels.h"

#include "automaton/ToolSettings.h"
#include "widgets/ControlId.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace reruzoziz {

namespace {

// Statistic boxes 0 to 12 in order.
constexpr int kStatisticIds[kStatisticCount] = {1920, 1921, 1922, 1923, 1924, 1925, 1926,
                                                1928, 1929, 1930, 1931, 2000, 2001};

// A file field that shows the end of a long path once the focus leaves it.
class PathField : public FilteredLineEdit {
public:
    using FilteredLineEdit::FilteredLineEdit;

protected:
    void focusOutEvent(QFocusEvent* e) override {
        FilteredLineEdit::focusOutEvent(e);
        // One before the end: a path of 40 characters puts the cursor at 39. Empty text is left
        // out because it would give position -1.
        if (!text().isEmpty()) setCursorPosition(static_cast<int>(text().size()) - 1);
    }
};

}  // namespace

// Read in the constructor's initialiser list to choose the side of m_form, so it must be set
// before a panel is made. A later change does not reach an existing panel.
bool CComSelectColumns::s_senderPart = true;

CComRegStats::CComRegStats(QWidget* parent, bool senderPart) : CParamPanel(parent), m_senderPart(senderPart) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    auto* fileRow = new QHBoxLayout;
    m_file = withId(new PathField(this), 1067);
    m_file->SetLimitText(static_cast<int>(kNameFieldBytes));
    m_file->SetLimitBytes(static_cast<int>(kNameFieldBytes));
    auto* browse = panelButton(this, QStringLiteral("Browse ..."), 1086);
    fileRow->addWidget(withId(new QLabel(QStringLiteral("Filename:"), this), 1915));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    auto* sizeRow = new QHBoxLayout;
    m_size = withId(new PanelField(this, 1, 999, 3), 1919);
    sizeRow->addWidget(withId(new QLabel(QStringLiteral("Max Size (in MB):"), this), 1927));
    sizeRow->addWidget(m_size);
    sizeRow->addStretch();
    layout->addLayout(sizeRow);
    m_connections = new ConnectionBoxesGroup(this, QStringLiteral("Connections to export"), false,
                                             senderPart ? 1895 : 1046);
    layout->addWidget(m_connections);
    // Indexed without a bounds check below, so the list needs an entry for each of the 13
    // statistics, in the order of kStatisticIds.
    const std::vector<std::string> names = singleLineStatisticNames(senderPart);
    // Each range runs from `from` up to but not including `to`. Together they cover 0 to 12
    // without a gap, which fills every entry of m_statistics; show() and FillLine use those
    // pointers without a null check. Index 7, the last receiving box, gets id 1928, because 1927
    // belongs to the size label above.
    const struct {
        const char* title;
        int id, from, to;
    } groups[] = {{"Transmitting Statistics", 1983, 0, 4},
                  {"Receiving Statistics", 1984, 4, 8},
                  {"Other Statistics", 1985, 8, 13}};
    auto* statsRow = new QHBoxLayout;
    for (const auto& g : groups) {
        auto* group = withId(new QGroupBox(QString::fromLatin1(g.title), this), g.id);
        auto* column = new QVBoxLayout(group);
        column->setSpacing(0);
        for (int i = g.from; i < g.to; ++i) {
            // Three columns share the panel's width: the longer names take two lines.
            auto* box = withId(new QCheckBox(group), kStatisticIds[i]);
            column->addLayout(wrappedCaption(box, latin1(names[static_cast<std::size_t>(i)])));
            m_statistics[static_cast<std::size_t>(i)] = box;
        }
        column->addStretch();
        statsRow->addWidget(group);
    }
    layout->addLayout(statsRow);
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString title = m_senderPart ? QStringLiteral("Export Sender statistics into a file")
                                           : QStringLiteral("Export Receiver statistics into a file");
        const QString path =
            chooseFile(this, title, m_file->text(), QStringLiteral("Log files (*.Log)"), g_PublicFolders.contextFilesDir);
        // An empty path leaves the field as it is.
        if (!path.isEmpty()) takeBrowsedName(*this, *m_file, path);
    });
}

// Sets every control from the form, so nothing of an earlier line stays on screen. The name hides
// QWidget::show() for code that holds a CComRegStats.
void CComRegStats::show(const RegStatsForm& f) {
    showName(*m_file, f.file);
    m_size->setText(latin1(f.maxSize));
    m_connections->setValue(f.connections);
    for (int i = 0; i < kStatisticCount; ++i) m_statistics[static_cast<std::size_t>(i)]->setChecked(f.statistics[i]);
}

void CComRegStats::LoadFromLine(const ScenarioLine& line) {
    RegStatsForm f;
    f.load(line);
    show(f);
}

bool CComRegStats::FillLine(ScenarioLine& line) {
    RegStatsForm f;
    f.file = nameIn(*m_file);
    f.maxSize = fromLatin1(m_size->text());
    f.connections = m_connections->value();
    for (int i = 0; i < kStatisticCount; ++i) f.statistics[i] = m_statistics[static_cast<std::size_t>(i)]->isChecked();
    // The form is checked before `line` is touched; on false the caller's line still has its old
    // parameters.
    if (!report(f.check())) return false;
    f.fill(line.command.params);
    return true;
}

CComSelectColumns::CComSelectColumns(QWidget* parent) : CParamPanel(parent, 210), m_form(s_senderPart) {
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    const QColor caption(128, 64, 64);
    auto* availableGroup = colouredGroup(this, QStringLiteral("Available Columns"), caption, 1986);
    auto* availableLayout = new QVBoxLayout(availableGroup);
    m_available = withId(new QListWidget(availableGroup), 1001);
    m_add = panelButton(availableGroup, QStringLiteral("Add"), 1086);
    availableLayout->addWidget(m_available);
    availableLayout->addWidget(m_add);
    auto* chosenGroup = colouredGroup(this, QStringLiteral("Show these columns in this order"), caption, 1987);
    auto* chosenLayout = new QVBoxLayout(chosenGroup);
    m_chosen = withId(new QListWidget(chosenGroup), 1947);
    auto* buttons = new QHBoxLayout;
    m_remove = panelButton(chosenGroup, QStringLiteral("Remove"), 1944);
    m_down = panelButton(chosenGroup, QStringLiteral("Move Down"), 1945);
    m_up = panelButton(chosenGroup, QStringLiteral("Move Up"), 1946);
    for (QPushButton* b : {m_remove, m_down, m_up}) narrowToText(b);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_down);
    buttons->addWidget(m_up);
    chosenLayout->addWidget(m_chosen);
    chosenLayout->addLayout(buttons);
    lists->addWidget(availableGroup);
    lists->addWidget(chosenGroup);
    layout->addLayout(lists);
    auto* noteGroup = colouredGroup(this, QStringLiteral("Note"), caption, 1081);
    auto* noteLayout = new QVBoxLayout(noteGroup);
    m_note = withId(new QLabel(noteGroup), 2009);
    m_note->setWordWrap(true);
    noteLayout->addWidget(m_note);
    layout->addWidget(noteGroup);

    // At most one of the two lists keeps a selection. Clearing the other list fires its own
    // handler, which finds nothing selected and so does not clear back; the exchange ends there.
    connect(m_available, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_available->selectedItems().isEmpty()) m_chosen->clearSelection();
        updateButtons();
    });
    connect(m_chosen, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_chosen->selectedItems().isEmpty()) m_available->clearSelection();
        updateButtons();
    });
    // The lists are rebuilt only when the form reports a change.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_form.add(m_available->currentRow())) refill(-1);
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_form.remove(m_chosen->currentRow())) refill(-1);
    });
    connect(m_up, &QPushButton::clicked, this, [this] {
        const int row = m_chosen->currentRow();
        // The highlight follows the moved column: from row 3 it goes to row 2, so repeated clicks
        // carry the same entry further up.
        if (m_form.moveUp(row)) refill(row - 1);
    });
    connect(m_down, &QPushButton::clicked, this, [this] {
        const int row = m_chosen->currentRow();
        if (m_form.moveDown(row)) refill(row + 1);
    });
    refill(-1);
}

// Redraws everything from m_form and then selects `chosenRow` in the right-hand list; -1 leaves
// both lists without a selection.
void CComSelectColumns::refill(int chosenRow) {
    // Clearing the lists and setting the row would otherwise run the selection handlers on
    // half-filled lists. With the signals held back, updateButtons has to be called explicitly
    // below.
    const QSignalBlocker a(m_available);
    const QSignalBlocker c(m_chosen);
    m_available->clear();
    m_chosen->clear();
    for (const std::string& name : m_form.available()) m_available->addItem(latin1(name));
    for (const std::string& name : m_form.chosen()) m_chosen->addItem(latin1(name));
    if (chosenRow >= 0) m_chosen->setCurrentRow(chosenRow);
    m_note->setText(QString::fromLatin1(panelMessageText(m_form.noteId())));
    updateButtons();
    updateOk();
}

void CComSelectColumns::updateButtons() {
    m_add->setEnabled(!m_available->selectedItems().isEmpty());
    // clearSelection() leaves the current row in place, so currentRow() alone could name a row
    // that is no longer highlighted.
    const int row = m_chosen->selectedItems().isEmpty() ? -1 : m_chosen->currentRow();
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    // With 4 columns, row 3 gives 3 + 1 = 4 and Move Down goes off, while row 0 allows Move Down
    // but not Move Up.
    m_down->setEnabled(row >= 0 && row + 1 < m_chosen->count());
}

// Runs after each refill, so OK and the text colour follow each accepted change. Without a host
// button only the colour changes.
void CComSelectColumns::updateOk() {
    const bool over = m_form.overLimit();
    if (QWidget* ok = hostOk()) ok->setEnabled(!over);
    QPalette p = m_chosen->palette();
    p.setColor(QPalette::Text, over ? QColor(255, 0, 0) : QColor(0, 0, 0));
    m_chosen->setPalette(p);
}

void CComSelectColumns::LoadFromLine(const ScenarioLine& line) {
    m_form.load(line);
    // Hands the loaded line's side on to the next panel, whose constructor starts from this flag.
    s_senderPart = m_form.senderPart();
    refill(-1);
}

// Reads no widget: the button handlers change m_form first and the lists only mirror it.
bool CComSelectColumns::FillLine(ScenarioLine& line) {
    if (!report(m_form.check())) return false;
    m_form.fill(line.command.params);
    return true;
}

}  // namespace reruzoziz
