// The controls of the generator parameter dialogs, placed on their template rectangles (dialog
// units) with their control ids. GUI thread.
#pragma once
#include "widgets/ColorRef.h"
#include "widgets/DialogUnits.h"

class CMyEdit;
class CSxGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// A group frame behind the controls it holds.
CSxGroupBox* addFrame(QWidget& dialog, const controls::DialogUnits& du, int id, const char* caption, int l, int t, int w, int h);
// A static text; id 0 leaves it without one.
QLabel* addLabel(QWidget& dialog, const controls::DialogUnits& du, int id, const char* text, int l, int t, int w, int h);
// A push button that is not a default one.
QPushButton* addButton(QWidget& dialog, const controls::DialogUnits& du, int id, const char* text, int l, int t, int w, int h);
// A range-checked integer field of at most `maxLength` digits that signals an invalid value.
CMyEdit* addIntegerEdit(QWidget& dialog, const controls::DialogUnits& du, int id, int min, int max, int maxLength,
                        int l, int t, int w, int h);
// The text colour of a label, radio, check box or edit while it is enabled; disabled, it keeps the
// look's grey.
void setTextColour(QWidget& w, controls::ColorRef colour);
