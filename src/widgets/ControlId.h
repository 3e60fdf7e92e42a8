// Dialog control ids kept on the widgets, so id-keyed tables and "control 1 = OK" work as designed.
#pragma once

class QWidget;

namespace controls {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Gives `w` the control id `id` (a widget property). GUI thread.
void setCtrlId(QWidget& w, int id);
// The control id of `w`; 0 when it has none.
int ctrlId(const QWidget* w);

// The descendant of `parent` with control id `id`, nearest first (children before grandchildren);
// nullptr when there is none. GUI thread.
QWidget* findCtrl(const QWidget* parent, int id);
template <class T>
T* findCtrl(const QWidget* parent, int id);

// Marks `w` as a dialog: the parent that owns its fields' OK button and invalid-field count, even
// when it is not a top-level window (a page inside a sheet).
void setDialogRoot(QWidget& w, bool root = true);
// The dialog that holds `w`: the nearest ancestor marked as a dialog, a QDialog or a top-level
// window; nullptr for a top-level widget without parent.
QWidget* parentDialog(const QWidget* w);

}  // namespace controls

#include <QWidget>

template <class T>
T* controls::findCtrl(const QWidget* parent, int id) {
    return qobject_cast<T*>(findCtrl(parent, id));
}
