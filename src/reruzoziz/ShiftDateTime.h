// The Shift Date/Time dialog (175): moves the part's first absolute WAIT to a chosen date and
// time and every later one by the same amount. GUI thread only.
#pragma once
#include <QDialog>
#include <cstdint>

class QDateEdit;
class QGroupBox;
class QLabel;
class QTimeEdit;

namespace reruzoziz {

class PartModel;

class CShiftDateTime : public QDialog {
    Q_OBJECT
public:
    CShiftDateTime(QWidget* parent, PartModel& part);

    QDateEdit* datePicker() const { return m_datePicker; }
    QTimeEdit* timePicker() const { return m_timePicker; }
    QString firstText() const { return m_firstText; }
    int firstIndex() const { return m_firstIndex; }

    // Shifts the lines of the part and closes.
    void OnOK();

private:
    void FindFirstWait();

    PartModel& m_part;
    QGroupBox* m_group;
    QLabel* m_firstStatic;
    QTimeEdit* m_timePicker;
    QDateEdit* m_datePicker;
    QString m_firstText;
    std::int64_t m_firstTime = 0;
    int m_firstIndex = -1;
};

// The "Shift Date/Time" command on a part: runs the dialog, then clears the part's failed-line
// mark. True when the lines were shifted (the caller marks the scenario modified).
bool RunShiftDateTime(QWidget* parent, PartModel& part);

}  // namespace reruzoziz
