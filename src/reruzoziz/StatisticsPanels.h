// The statistics panels: Register Statistics (one class for both sides) and Select Columns.
// GUI thread only.
#pragma once
#include "automaton/StatisticsPanelForms.h"
#include "reruzoziz/ParamPanel.h"

class QListWidget;
class QLabel;

namespace reruzoziz {

class CComRegStats : public CParamPanel {
    Q_OBJECT
public:
    CComRegStats(QWidget* parent, bool senderPart);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

private:
    void show(const RegStatsForm& form);
    bool m_senderPart;
    FilteredLineEdit* m_file;
    PanelField* m_size;
    ConnectionBoxesGroup* m_connections;
    std::array<QCheckBox*, kStatisticCount> m_statistics{};
};

class CComSelectColumns : public CParamPanel {
    Q_OBJECT
public:
    explicit CComSelectColumns(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

    // The side flag: the one value the editor gives the panel before it is made, kept from one
    // panel to the next.
    static bool s_senderPart;

    const SelectColumnsForm& form() const { return m_form; }

private:
    void refill(int chosenRow);
    void updateButtons();
    void updateOk();
    SelectColumnsForm m_form;
    QListWidget* m_available;
    QListWidget* m_chosen;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_down;
    QPushButton* m_up;
    QLabel* m_note;
};

}  // namespace reruzoziz
