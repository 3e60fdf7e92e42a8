// The statistics column chooser (dialog 242): three sorted lists of available statistics, the
// list of columns to show in order, Add, Remove, Move Up, Move Down, and an explanation of the
// selected statistic. OK (allowed for 1 to 7 sender or 1 to 5 receiver columns) writes the
// side's column slots of the configuration block. GUI thread.
#pragma once
#include "mainwindow/ColumnChoice.h"

#include <QDialog>
#include <cstdint>
#include <optional>

class CSxGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
struct ContextBlock;

class CChooseColumns : public QDialog {
    Q_OBJECT
public:
    // `block`: where the slots are read when the dialog opens and written on OK.
    explicit CChooseColumns(QWidget* parent, ContextBlock& block);

    // The side (1 sender, 0 receiver), set by the caller before exec().
    std::uint8_t m_bSenderSide = 1;

    static constexpr int kWidthDu = 447;
    static constexpr int kHeightDu = 180;

    // The lists as they stand (tests and the gallery).
    const ColumnChoice& choice() const { return *m_choice; }
    QListWidget* availableList(int group) const { return m_lstAvailable[static_cast<std::size_t>(group)]; }
    QListWidget* shownList() const { return m_lstShown; }
    QPushButton* addButton() const { return m_btnAdd; }
    QPushButton* removeButton() const { return m_btnRemove; }
    QPushButton* upButton() const { return m_btnUp; }
    QPushButton* downButton() const { return m_btnDown; }
    QPushButton* okButton() const { return m_btnOk; }
    QLabel* explanation() const { return m_lblExplanation; }
    QLabel* limitNote() const { return m_lblLimit; }

    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    // OnInitDialog: the lists from the block, the buttons, the title and the limit note.
    void OnInitDialog();
    virtual void FillShownList();
    // Rebuilds the four lists from the choice; `shownSelection` selected in the shown list.
    void fillLists(int shownSelection);
    void onAvailableSelection(int group);
    void onShownSelection();
    void applyOkRule();
    QString explanationOf(const QString& item) const;

    ContextBlock& m_block;
    std::optional<ColumnChoice> m_choice;
    bool m_initialised = false;
    bool m_syncing = false;
    std::array<QListWidget*, ColumnChoice::kGroups> m_lstAvailable{};
    QListWidget* m_lstShown = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QPushButton* m_btnUp = nullptr;
    QPushButton* m_btnDown = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    std::array<CSxGroupBox*, 4> m_frames{};
    QLabel* m_lblLimit = nullptr;
    QLabel* m_lblExplanation = nullptr;
};

// Runs the chooser for one side over g_Context; true on OK (the slots are stored). GUI thread.
bool runColumnChooser(QWidget* parent, bool senderSide);
