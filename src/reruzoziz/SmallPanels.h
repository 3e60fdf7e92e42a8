// The parameter panels with one or two inputs: no parameters, Load Context, Repeat, Set Specific
// Parameters, Launch External Application, and the Wait panel. GUI thread only.
#pragma once
#include "automaton/SmallPanelForms.h"
#include "reruzoziz/ParamPanel.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QTimeEdit;

namespace reruzoziz {

class CComNoParameters : public CParamPanel {
    Q_OBJECT
public:
    explicit CComNoParameters(QWidget* parent);
    void LoadFromLine(const ScenarioLine&) override {}
    bool FillLine(ScenarioLine&) override { return true; }
};

class CComLoadContext : public CParamPanel {
    Q_OBJECT
public:
    explicit CComLoadContext(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

private:
    void show(const LoadContextForm& form);
    void applyChoice();
    QRadioButton* m_new;
    QRadioButton* m_file;
    QLabel* m_label;
    FilteredLineEdit* m_path;
    QPushButton* m_browse;
};

class CComRepeat : public CParamPanel {
    Q_OBJECT
public:
    explicit CComRepeat(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

private:
    PanelField* m_counter;
};

class CComSetDelay : public CParamPanel {
    Q_OBJECT
public:
    explicit CComSetDelay(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

private:
    void applyChoice();
    QRadioButton* m_refreshOn;
    QRadioButton* m_samplingOn;
    PanelField* m_refresh;
    PanelField* m_sampling;
};

class CComIPExtra : public CParamPanel {
    Q_OBJECT
public:
    explicit CComIPExtra(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

private:
    FilteredLineEdit* m_commandLine;
};

class CComWait : public CParamPanel {
    Q_OBJECT
public:
    explicit CComWait(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

    // The form the controls show now.
    WaitForm form() const;

private:
    void show(const WaitForm& form);
    void applyGroups();
    QRadioButton* m_dateTimeOn;
    QRadioButton* m_periodOn;
    QRadioButton* m_durationOn;
    QLabel* m_dateLabel;
    QLabel* m_timeLabel;
    QLabel* m_daysLabel;
    QLabel* m_periodLabel;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QCheckBox* m_timeOnly;
    PanelField* m_days;
    QTimeEdit* m_periodTime;
    QTimeEdit* m_durationTime;
};

}  // namespace reruzoziz
