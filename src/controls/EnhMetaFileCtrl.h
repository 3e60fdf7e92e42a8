// Static control showing one of the program's pictures, stretched to the control. GUI thread.
#pragma once
#include <QWidget>

class CEnhMetaFileCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CEnhMetaFileCtrl(QWidget* parent = nullptr);

    // Shows picture `id`; false, with the control unchanged, when there is no such picture.
    bool LoadEmf(unsigned id);
    // The picture shown; 0 when none.
    unsigned picture() const { return m_hEnhMetaFile; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    unsigned m_hEnhMetaFile = 0;
};
