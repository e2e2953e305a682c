#include "AddressKeyFilter.h"

#include <QKeyEvent>

bool AddressKeyFilter::Passes(QChar typed) {
    const char16_t code = typed.unicode();
    if (code < 32) return true;
    return (code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'F') ||
           (code >= u'a' && code <= u'f');
}

bool AddressKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        for (const QChar character : typed)
            if (!Passes(character)) return true;
    }
    return QObject::eventFilter(watched, event);
}
