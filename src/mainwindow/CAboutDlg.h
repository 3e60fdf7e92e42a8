// The About box (dialog 100, 273 x 189 dialog units, Arial 9): the product line, the maker and a
// legal notice. GUI thread.
#pragma once
#include <QDialog>
#include <string>

// "Flowmill V2 - Version 2.9.5 - January 2024" from the product version (four numbers, of
// which the first three are shown) and the release date. Pure.
std::string aboutVersionLine(const std::string& productVersion, const std::string& releaseDate);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthDu = 273;
    static constexpr int kHeightDu = 189;

    CAboutDlg(const std::string& productVersion, const std::string& releaseDate, QWidget* parent = nullptr);
};

// OnAbout: the About box, modal over `parent`.
void ShowAboutBox(QWidget* parent, const std::string& productVersion, const std::string& releaseDate);
