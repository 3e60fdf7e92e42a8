// Dialog 142, "General Parameters": the statistics refresh period, the averaging window, the echo
// time-outs, the socket buffer sizes, the measurement units and the counter notation. GUI thread.
#pragma once
#include "core/ContextBlock.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class CMyEdit;
class QRadioButton;

// One number field: control id, range, width in characters and the message of a bad value.
struct DisplayFieldRule {
    int id;
    std::int64_t min;
    std::int64_t max;
    int maxChars;
    int message;
};
// In the order the fields are checked: refresh period, averaging window, TCP and UDP echo
// time-outs, receive buffer, send buffer.
inline constexpr std::array<DisplayFieldRule, 6> kDisplayFieldRules{{
    {1644, 1, 60, 2, 115},
    {1645, 1, 60, 2, 116},
    {1646, 1, 9'999, 4, 117},
    {1647, 1, 9'999, 4, 118},
    {16362, 1'024, 6'553'500, 7, 122},
    {1639, 0, 6'553'500, 7, 123},
}};

// The index of the first field whose text is out of its range, or -1. A text reads as its leading
// whole number; one that reads as 0 without being "0" is invalid. Pure.
int firstInvalidDisplayField(const std::array<QString, 6>& texts);

class CConfigDisplay : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDecimalUnits = 1872;
    static constexpr int kBinaryUnits = 1873;
    static constexpr int kScientific = 1874;
    static constexpr int kStandard = 1875;

    // `receiverRunning` tells whether the receiver runs (empty: the receiver page's state).
    explicit CConfigDisplay(QWidget* parent = nullptr, ContextBlock& block = g_Context,
                            std::function<bool()> receiverRunning = {});

    // Fills the six number fields from the configuration block.
    virtual void LoadFields();
    void OnOK();

private:
    void OnInitDialog();
    CMyEdit* field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }
    std::int32_t value(int index) const;

    ContextBlock& m_Block;
    std::function<bool()> m_receiverRunning;
    std::array<CMyEdit*, 6> m_fields{};
    QRadioButton* m_decimal = nullptr;
    QRadioButton* m_binary = nullptr;
    QRadioButton* m_scientific = nullptr;
    QRadioButton* m_standard = nullptr;
};

// Stores the unit choice: g_BinaryUnits, the unit texts ("KiB" for binary units, as this dialog
// writes them) and "UsedUnit" of the "Settings" section.
void storeUsedUnit(bool binary);
// Stores g_ScientificDisplay and "ScientificDisplay" of the "Settings" section.
void storeScientificDisplay(bool scientific);
