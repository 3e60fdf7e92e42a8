// The program's pictures (resource ids of type "emf": 261, 264, 265, 266), drawn with QPainter
// at any size. GUI thread.
#pragma once
#include <QRect>

class QPainter;

// Whether `id` names one of the pictures.
bool hasEmfPicture(unsigned id);

// Draws picture `id` stretched over `area`; nothing for an unknown id.
void drawEmfPicture(unsigned id, QPainter& painter, const QRectF& area);
