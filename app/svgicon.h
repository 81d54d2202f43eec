// The program's pictures (resources/icons) as Qt icons and pixmaps.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The picture of that name at its own size, or at the size given; a null
// pixmap for an unknown name.
QPixmap LoadSvgPixmap(const char* name, QSize size = QSize());
// An icon drawn at 16, 24 and 32 pixels; a null icon for an unknown name.
QIcon LoadSvgIcon(const char* name);
