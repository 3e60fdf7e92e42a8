// The controls the export and settings dialogs share, each placed on its rectangle (dialog units)
// with its control id and its text colour, and the refusal of a field. GUI thread.
#pragma once
#include "core/Messages.h"
#include "widgets/ColorRef.h"
#include "widgets/DialogUnits.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <string>

class CMyEdit;
class CSxGroupBox;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace settingsui {

// Text colours of the dialogs' colour handlers.
constexpr controls::ColorRef kNavy = controls::rgb(0, 0, 128);
constexpr controls::ColorRef kBrown = controls::rgb(128, 64, 64);
constexpr controls::ColorRef kGreen = controls::rgb(0, 144, 0);
constexpr controls::ColorRef kRed = controls::rgb(255, 0, 0);
constexpr controls::ColorRef kWarning = controls::rgb(182, 63, 63);

// Draws the widget's text in `color`.
void setTextColor(QWidget& w, controls::ColorRef color);

// A group frame whose caption is drawn in `text` and whose lines are set to `line` through the
// group box's colour setters (0: the default lines).
CSxGroupBox* frame(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& caption,
                   const QRect& r, controls::ColorRef text, controls::ColorRef line = 0);
// A static text in `color` (black when 0), word-wrapped.
QLabel* label(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& text, const QRect& r,
              controls::ColorRef color = 0);
QCheckBox* checkBox(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& text, const QRect& r,
                    controls::ColorRef color = 0);
QRadioButton* radio(QWidget& dialog, const controls::DialogUnits& du, int id, const QString& text, const QRect& r,
                    controls::ColorRef color = 0);
// A range-checked integer field: `min` to `max`, at most `maxChars` characters.
CMyEdit* rangeEdit(QWidget& dialog, const controls::DialogUnits& du, int id, std::int64_t min, std::int64_t max,
                   int maxChars, const QRect& r);

// The string-table text `id` with its "%s" replaced by `path`.
std::string messageWithPath(int id, const std::string& path);
// Shows `text` in a box with the product caption.
void showBox(const std::string& text, MessageIcon icon);
// Shows `text` as an error, then selects the whole field and gives it the focus.
void refuseField(QLineEdit& field, const std::string& text);

}  // namespace settingsui
