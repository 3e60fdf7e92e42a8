// The parameter panels that choose connections: Set and Start Connection(s), Set Connection(s),
// Stop Connection(s) and Select Interface. GUI thread only.
#pragma once
#include "automaton/ConnectionPanelForms.h"
#include "reruzoziz/ParamPanel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimeEdit;

namespace reruzoziz {

// The generator group both connection panels share: data size, delay and the mean throughput
// with its two adjustment choices.
struct GeneratorControls {
    QGroupBox* group = nullptr;       // data size and delay
    QGroupBox* rateGroup = nullptr;   // the throughput choice
    QLabel* dataSizeLabel = nullptr;
    QLabel* delayLabel = nullptr;
    PanelField* dataSize = nullptr;
    PanelField* delay = nullptr;
    QCheckBox* throughputOn = nullptr;
    QLabel* throughputLabel = nullptr;
    PanelField* throughput = nullptr;
    QRadioButton* adjustDataSize = nullptr;
    QRadioButton* adjustDelay = nullptr;

    // Enables the throughput value, its label and choices while the box is checked, and the data
    // size or the delay field by the adjustment; both when unchecked.
    void applyThroughputMode() const;
};

class CComStartCnx : public CParamPanel {
    Q_OBJECT
public:
    explicit CComStartCnx(QWidget* parent, bool binaryUnits);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;
    StartCnxForm form() const;

private:
    void show(const StartCnxForm& form);
    void applyProtocol();
    ConnectionBoxesGroup* m_connections;
    FilteredLineEdit* m_host;
    QLabel* m_portLabel;
    PanelField* m_port;
    QComboBox* m_protocol;
    PanelField* m_dscp;
    GeneratorControls m_gen;
    QCheckBox* m_volumeOn;
    PanelField* m_volume;
    QComboBox* m_unit;
    QCheckBox* m_durationOn;
    QTimeEdit* m_duration;
};

class CComSetCnx : public CParamPanel {
    Q_OBJECT
public:
    explicit CComSetCnx(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;
    SetCnxForm form() const;

private:
    void show(const SetCnxForm& form);
    void applyMode();
    ConnectionBoxesGroup* m_connections;
    FilteredLineEdit* m_host;
    PanelField* m_port;
    QComboBox* m_protocol;
    QComboBox* m_mode;
    GeneratorControls m_gen;
    QGroupBox* m_fileGroup;
    FilteredLineEdit* m_file;
    QPushButton* m_browse;
};

class CComStopCnx : public CParamPanel {
    Q_OBJECT
public:
    explicit CComStopCnx(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

private:
    ConnectionBoxesGroup* m_connections;
};

class CComSelectInterface : public CParamPanel {
    Q_OBJECT
public:
    explicit CComSelectInterface(QWidget* parent);
    void LoadFromLine(const ScenarioLine& line) override;
    bool FillLine(ScenarioLine& line) override;

private:
    void show(const SelectInterfaceForm& form);
    ConnectionBoxesGroup* m_connections;
    QRadioButton* m_ipv4;
    QRadioButton* m_ipv6;
    FilteredLineEdit* m_local;
};

}  // namespace reruzoziz
