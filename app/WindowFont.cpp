#include "WindowFont.h"

#include <QFontDatabase>

QFont WindowFont() {
    const QString family = QStringLiteral("Tahoma");
    QFont font(family);
    if (QFontDatabase::hasFamily(family)) {
        font.setPointSize(8);
    } else {
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(11);
        // The labels have fixed widths made for the narrow Tahoma; the narrow cut of the
        // fallback keeps their texts whole.
        font.setStretch(QFont::SemiCondensed);
    }
    return font;
}
