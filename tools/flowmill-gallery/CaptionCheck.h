// The captions of a window that its controls cut: labels, check boxes, radios, buttons, group
// titles, combo box items and read-only display fields whose text is wider (or, wrapped, taller)
// than the room their control gives it, controls that stick out of their parent, and labels, check
// boxes, radios and group titles whose letters another control's frame runs through where it
// shows (drawn over them, or under a caption that does not hide it). GUI thread.
#pragma once
#include <QStringList>

class QWidget;

namespace gallery {

QStringList cutCaptions(const QWidget* root);

}  // namespace gallery
