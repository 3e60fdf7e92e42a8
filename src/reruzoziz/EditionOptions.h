// The time reference dialog (174): UTC or local dates and times for WAIT lines, results and
// clocks. GUI thread only.
#pragma once
#include <QDialog>
#include <functional>

class QRadioButton;

namespace reruzoziz {

class CEditionOptions : public QDialog {
    Q_OBJECT
public:
    explicit CEditionOptions(QWidget* parent);

    QRadioButton* utcChoice() const { return m_utc; }
    QRadioButton* localChoice() const { return m_local; }

    // Sets g_UseLocalTime, writes UseLocalTime when the settings section exists, repaints every
    // window and closes.
    void OnOK();

    // Repaints every part window; the default repaints every widget of the application.
    std::function<void()> m_repaintAll;

private:
    QRadioButton* m_utc;
    QRadioButton* m_local;
};

// The "Time Reference Options ..." command: runs the dialog; true on OK.
bool OnTimeReferenceOptions(QWidget* parent, std::function<void()> repaintAll = {});

}  // namespace reruzoziz
