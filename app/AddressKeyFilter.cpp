#include "AddressKeyFilter.h"

#include <QKeyEvent>

namespace {

bool IsHexDigit(QChar character) {
    const char16_t code = character.unicode();
    return (code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'F') || (code >= u'a' && code <= u'f');
}

// A key press types characters when a field would insert its text: text that is no control
// code (Delete comes as U+007F, Backspace and Ctrl+V as codes below 32) and no Control
// shortcut. Control with Alt stays typing: that is AltGr on some keyboards.
bool TypesCharacters(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty() || text.front().category() == QChar::Other_Control) return false;
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return modifiers != Qt::ControlModifier && modifiers != (Qt::ControlModifier | Qt::ShiftModifier);
}

}  // namespace

bool AddressKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (TypesCharacters(key))
            for (const QChar character : key.text())
                if (!IsHexDigit(character)) return true;
    }
    return QObject::eventFilter(watched, event);
}
