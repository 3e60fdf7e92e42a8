// The captions of a window that its controls cut: labels, check boxes, radios, buttons, group
// titles, combo box items and read-only display fields whose text is wider (or, wrapped, taller)
// than the room their control gives it, and controls that stick out of their parent. GUI thread.
#pragma once
#include <QStringList>

class QWidget;

namespace gallery {

QStringList cutCaptions(const QWidget* root);

}  // namespace gallery
