// The combo box of the connection rows: drawn on its row's exact stripe colour (light rows 1, 3,
// ..., dark rows 2, 4, ...), black text; boxes outside the row table look like any combo box.
// GUI thread only.
#pragma once
#include <QComboBox>

class CMyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CMyComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showPopup() override;
};
