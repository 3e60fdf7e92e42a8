// The Forewarnings information dialog: the limits of generating traffic through the sockets
// interface. GUI thread.
#pragma once
#include "widgets/ColorRef.h"

#include <QDialog>
#include <optional>

// Text colour the dialog gives control `id`; none for the controls that keep the default.
std::optional<controls::ColorRef> foreWarningsTextColor(int id);

class CForeWarnings : public QDialog {
    Q_OBJECT
public:
    explicit CForeWarnings(QWidget* parent = nullptr);
};
