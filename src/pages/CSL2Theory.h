// The law editor's "Mathematical Theory" page (dialog 227): the picture of the law type chosen
// in the editor's type list. GUI thread only.
#pragma once
#include <QPixmap>
#include <QWidget>

class CSaisieLoiSecondEd;
class QLabel;

class CSL2Theory : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIdPicture = 3250;

    // Created as a child of the editor at its page origin, hidden, with its four pictures.
    explicit CSL2Theory(CSaisieLoiSecondEd* editor);

    // Shows the picture of the type list's kind; a kind the list does not offer changes nothing.
    void UpdatePicture();
    // The designed bitmap id on show, 0 before the first.
    int pictureId() const { return m_nShown; }
    QLabel* picture() const { return m_Picture; }

private:
    CSaisieLoiSecondEd* m_pEditor;
    QLabel* m_Picture;
    QPixmap m_Uniform, m_Exponential, m_Pareto, m_Gauss;
    int m_nShown = 0;
};
