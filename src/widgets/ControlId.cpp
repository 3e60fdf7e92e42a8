/*
 * Keeps control ids and dialog marks as dynamic properties on the widgets themselves, so they end
 * with the widget and need no table. findCtrl searches downwards by id, and parentDialog climbs to
 * the widget that counts as the dialog.
 */
#include "widgets/ControlId.h"

#include <QDialog>
#include <QVariant>
#include <QWidget>
#include <deque>

namespace controls {

namespace {
constexpr const char* kIdProperty = "fmCtrlId";
constexpr const char* kDialogProperty = "fmDialogRoot";
}  // namespace

void setCtrlId(QWidget& w, int id) { w.setProperty(kIdProperty, id); }

int ctrlId(const QWidget* w) {
    if (w == nullptr) {
        return 0;
    }
    const QVariant v = w->property(kIdProperty);
    return v.isValid() ? v.toInt() : 0;
}

QWidget* findCtrl(const QWidget* parent, int id) {
    if (parent == nullptr) {
        return nullptr;
    }
    // Taking from the front and appending at the back finishes one level before the next, so of
    // two equal ids the shallower wins. The parent itself is not tested.
    std::deque<const QObject*> queue{parent};
    while (!queue.empty()) {
        const QObject* o = queue.front();
        queue.pop_front();
        for (QObject* child : o->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w == nullptr) {
                continue;
            }
            if (ctrlId(w) == id) {
                return w;
            }
            // A child window (dialog) keeps its own controls.
            if (!w->isWindow()) {
                queue.push_back(w);
            }
        }
    }
    return nullptr;
}

void setDialogRoot(QWidget& w, bool root) { w.setProperty(kDialogProperty, root); }

QWidget* parentDialog(const QWidget* w) {
    if (w == nullptr) {
        return nullptr;
    }
    // The climb starts above `w`, so a dialog passed in never answers with itself.
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (p->property(kDialogProperty).toBool() || qobject_cast<QDialog*>(p) != nullptr ||
            p->isWindow()) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace controls
