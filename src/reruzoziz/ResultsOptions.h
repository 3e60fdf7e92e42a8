// The results options of a scenario (CResultsOptions): automatic save on or off, one file for
// both parts or one per part, the files and the save period. A refused OK changes nothing; a
// valid one gives both part frames the same options. GUI thread.
#pragma once
#include "automaton/ScenarioDocument.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reruzoziz {

class CMainFrame;
class CMyEdit;
class CSplitterFrame;

inline constexpr const char* kMsgNeedOneFile = "You must specify a filename to save the results of the scenario.";  // 61241
inline constexpr const char* kMsgNeedTwoFiles =
    "You must specify two filenames to save the Sender and Receiver part results.";  // 61240
inline constexpr const char* kMsgPeriodZero = "The number of seconds must be bigger than 0.";  // 61242
inline constexpr const char* kMsgResultsFileTooLong =
    "The results file name is too long: it can take at most 259 bytes.";

// What the dialog's fields hold.
struct ResultsOptionsFields {
    bool autoSave = false;
    bool oneFile = true;
    QString period;
    QString resultsFile, senderResultsFile, receiverResultsFile;
};

// The save dialog of results files ("txt", the results filter, the tool's results folder): the
// chosen path, or empty for Cancel.
QString askResultsFile(QWidget* parent, const QString& title, const QString& proposal);

// The message that refuses an OK, or nullptr when the fields are valid.
const char* resultsOptionsRefusal(const ResultsOptionsFields& f);
// The options after a valid OK, from the scenario's current ones.
ScenarioResultsOptions applyResultsOptions(const ScenarioResultsOptions& current, const ResultsOptionsFields& f);

class CResultsOptions : public QDialog {
    Q_OBJECT
public:
    CResultsOptions(CMainFrame& main, CSplitterFrame& frame, QWidget* parent = nullptr);

    ResultsOptionsFields fields() const;
    // The OK button's work; false when a message kept the dialog open.
    bool OnOK();

    QCheckBox* autoSave() const { return m_autoSave; }
    QRadioButton* oneFile() const { return m_oneFile; }
    QRadioButton* twoFiles() const { return m_twoFiles; }
    QLineEdit* resultsFile() const { return m_resultsFile; }
    QLineEdit* senderFile() const { return m_senderFile; }
    QLineEdit* receiverFile() const { return m_receiverFile; }
    CMyEdit* period() const { return m_period; }

    // The Browse buttons' dialog: title and proposal in, chosen path out; tests install their own.
    std::function<QString(const QString& title, const QString& proposal)> m_askPath;

private:
    void updateEnabling();
    void browse(QLineEdit* field, const char* title);

    CMainFrame& m_main;
    CSplitterFrame& m_frame;
    QCheckBox* m_autoSave;
    QRadioButton* m_oneFile;
    QRadioButton* m_twoFiles;
    QLineEdit* m_resultsFile;
    QLineEdit* m_senderFile;
    QLineEdit* m_receiverFile;
    CMyEdit* m_period;
    QPushButton* m_browse[3];
};

}  // namespace reruzoziz
