// Where the row fields of the two address pages send their mouse moves and left presses (the
// pages' row copy by dragging). The pages install themselves; GUI thread only.
#pragma once
#include <QPoint>
#include <Qt>

class QWidget;

class RowMouseSink {
public:
    virtual ~RowMouseSink() = default;
    // The page whose client coordinates the forwarded points are given in.
    virtual QWidget* sinkPage() = 0;
    virtual void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pagePoint) = 0;
    virtual void OnLButtonDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pagePoint) = 0;
};

// The sender parameters page and the receiver page while they exist; nullptr otherwise.
extern RowMouseSink* g_pSenderRowMouseSink;
extern RowMouseSink* g_pReceiverRowMouseSink;
