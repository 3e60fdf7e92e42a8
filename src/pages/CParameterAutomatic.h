// Dialog 140: the start-time law, the volume law and the data size that the Automatic mode
// applies to every enabled sender connection. Writes the three fields on OK only; the law lists
// change through the law editor either way. GUI thread.
#pragma once
#include <QDialog>

#include "core/ContextBlock.h"

class QPushButton;

class CParameterAutomatic : public QDialog {
    Q_OBJECT
public:
    explicit CParameterAutomatic(QWidget* parent = nullptr, ContextBlock& block = g_Context);

    QPushButton* okButton() const { return m_ok; }

private:
    void FillLawCombos();
    void showDescription(LawListKind kind);
    void editLaws(LawListKind kind);
    void updateOk();
    void onOk();

    ContextBlock& m_Block;
    std::int32_t m_StartTimeLaw;
    std::int32_t m_VolumeLaw;
    std::int32_t m_DataSize;
    QPushButton* m_ok = nullptr;
};

// Installs the dialog as the pages' Automatic-mode dialog hook.
void installAutomaticDialog();
