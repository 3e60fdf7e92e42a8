// The About box (dialog 100): product line, contact block and notice. GUI thread.
#pragma once
#include <QDialog>

namespace reruzoziz {

inline constexpr const char* kAboutVersionLine = "Automation Tool for Flowmill V2 - Version 1.7.4 - January 2024";

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace reruzoziz
