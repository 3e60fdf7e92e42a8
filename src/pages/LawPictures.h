// The law editor's pictures, drawn with QPainter by their designed bitmap ids: the theory
// page's curves (uniform 233, exponential 234, Pareto 271, Gauss 229) and the drag image 228.
// GUI thread.
#pragma once
#include <QPixmap>

constexpr int kUniformPicture = 233;
constexpr int kExponentialPicture = 234;
constexpr int kParetoPicture = 271;
constexpr int kGaussPicture = 229;
constexpr int kDragPicture = 228;

// The picture of `id`; a null pixmap for another id.
QPixmap lawPicture(int id);
