// Dialog 201: switches the address auto-complete on or off and clears its three histories (the
// sender and receiver pages' address lists and the file-transfer host list). GUI thread.
#pragma once
#include "core/ContextBlock.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class CACEdit;
class QCheckBox;
class QPushButton;

// The lists the dialog clears: each page's 16 address fields (their page's history) and the
// file-transfer dialog's host list.
struct AutoCompleteLists {
    std::vector<CACEdit*> senderFields;
    std::vector<CACEdit*> receiverFields;
    QStringList* hosts = nullptr;
};

// The lists of the pages that exist now and g_FileTransferHostHistory.
AutoCompleteLists currentAutoCompleteLists();

class CConfigAutoComplete : public QDialog {
    Q_OBJECT
public:
    static constexpr int kEnable = 1894;
    static constexpr int kClearHistory = 3;
    static constexpr int kClearFrame = 1900;
    static constexpr int kAutoCompleteFrame = 2001;

    explicit CConfigAutoComplete(QWidget* parent = nullptr, ContextBlock& block = g_Context,
                                 AutoCompleteLists lists = currentAutoCompleteLists());

    void OnClearHistory();
    void OnOK();

private:
    void OnInitDialog();
    void applyCheckRule();
    bool anyListToClear() const;

    ContextBlock& m_Block;
    AutoCompleteLists m_Lists;
    QCheckBox* m_enable = nullptr;
    QPushButton* m_clear = nullptr;
};
