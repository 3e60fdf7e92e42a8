// What the two scenario-mode views share: read-only row fields laid over the lines of a row
// list, the notice, the sweep of the progress bar and the page tables they copy. GUI thread.
#pragma once
#include <QString>

class CGradientProgressCtrl;
class CMyEdit;
class CMyListCtrl;
class QKeyEvent;
class QWidget;

namespace autostats {

// The red notice of both views.
QString noticeText();
// A read-only field with the views' look (navy text, arrow cursor, no context menu, no frame),
// control id `id`, on line n of `list` between the list's x positions x0 and x1 (pixels).
CMyEdit* rowField(QWidget& view, int id, const QWidget& list, int n, int x0, int x1, bool centred);
// Sets a field's text, leaving an unchanged one alone (no repaint, no colour reset).
void setFieldText(CMyEdit& field, const QString& text);
// Enter and Escape do nothing in a view: true when `e` was one of them (and is taken).
bool swallowDialogKey(QKeyEvent& e);
// One step of the sweep: + 1, and 0 after 100 (about 5 s at 50 ms).
void sweep(CGradientProgressCtrl& bar);
// The statistics tables of the sender statistics page and of the receiver page; nullptr while
// the page does not exist.
CMyListCtrl* senderPageTable();
CMyListCtrl* receiverPageTable();

}  // namespace autostats
