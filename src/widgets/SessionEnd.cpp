/*
 * Gives modal dialogs their way out while the session ends. The first beginSessionEnd records the
 * widget to spare and puts an event filter on the application, which catches dialogs as they show;
 * a sweep over the top-level widgets catches those already open. Both paths post the answer to the
 * event loop, where answerForSessionEnd presses a button or rejects. The state is global to the
 * file and has no lock.
 */
#include "widgets/SessionEnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

namespace widgets {

namespace {

bool g_ending = false;
QPointer<const QWidget> g_keep;
QPointer<QObject> g_answerer;

// True for the spared widget and its ancestors; once that widget is destroyed the pointer is null
// and nothing is spared.
bool kept(const QWidget* w) {
    const QWidget* keep = g_keep.data();
    // The main window and its own parents close their own way.
    for (; keep && w; keep = keep->parentWidget())
        if (keep == w) return true;
    return false;
}

bool isModal(const QWidget* w) { return w->isModal() || w->windowModality() != Qt::NonModal; }

// Answers a dialog that shows while the session ends. Queued: a dialog answered inside its own
// show() would be hidden before exec() enters its loop, and that loop would then never end.
class ModalAnswerer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && isModal(dialog) && !kept(dialog)) answerQueued(dialog);
        }
        return QObject::eventFilter(watched, event);
    }

public:
    static void answerQueued(QDialog* dialog) {
        // The dialog may close or be destroyed before the queued call runs, hence the guarded
        // pointer and the visibility test.
        const QPointer<QDialog> d(dialog);
        QMetaObject::invokeMethod(
            dialog, [d] {
                if (d && d->isVisible()) answerForSessionEnd(d.data());
            },
            Qt::QueuedConnection);
    }
};

// With Save, Discard and Cancel there is no No button, so Cancel is taken. Several custom buttons
// without an escape button give null, and the caller falls back to reject().
QAbstractButton* wayOut(QMessageBox& box) {
    for (const QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Abort,
                                                QMessageBox::Close, QMessageBox::Ignore})
        if (QAbstractButton* button = box.button(b)) return button;
    if (QAbstractButton* escape = box.escapeButton()) return escape;
    const QList<QAbstractButton*> buttons = box.buttons();
    return buttons.size() == 1 ? buttons.front() : nullptr;
}

}  // namespace

bool sessionEnding() { return g_ending; }

void answerForSessionEnd(QDialog* dialog) {
    if (!dialog || kept(dialog)) return;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        if (QAbstractButton* button = wayOut(*box)) {
            button->click();
            return;
        }
    }
    dialog->reject();
}

void beginSessionEnd(const QWidget* keep) {
    // Only the first call sets the spared widget; a second filter would queue each answer twice.
    if (!g_ending) {
        g_ending = true;
        g_keep = keep;
        g_answerer = new ModalAnswerer(qApp);
        qApp->installEventFilter(g_answerer);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible() && isModal(dialog) && !kept(dialog)) ModalAnswerer::answerQueued(dialog);
    }
}

void resetSessionEndForTests() {
    g_ending = false;
    g_keep = nullptr;
    if (g_answerer) g_answerer->deleteLater();
    g_answerer = nullptr;
}

}  // namespace widgets
