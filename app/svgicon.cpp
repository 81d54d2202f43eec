/*
 * Renders built-in SVG pictures, found by name, into transparent pixmaps, and gathers three sizes
 * into one icon.
 */
#include "app/svgicon.h"

#include <QPainter>
#include <QSvgRenderer>

#include "resources/icons.h"

QPixmap LoadSvgPixmap(const char* name, QSize size) {
    const char* svg = FindIconSvg(name);
    if (!svg) return {};
    QSvgRenderer renderer{QByteArray(svg)};
    if (!renderer.isValid()) return {};
    // An empty size, such as the default argument, takes the picture's own.
    if (size.isEmpty()) size = renderer.defaultSize();
    QPixmap pixmap(size);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

QIcon LoadSvgIcon(const char* name) {
    QIcon icon;
    for (int px : {16, 24, 32}) {
        QPixmap pixmap = LoadSvgPixmap(name, QSize(px, px));
        if (pixmap.isNull()) return {};
        icon.addPixmap(pixmap);
    }
    return icon;
}
