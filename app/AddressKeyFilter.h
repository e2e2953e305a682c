#pragma once
// The key filter of the eight address fields: a typed character passes when it is a
// hexadecimal digit and is swallowed otherwise. Keys that type no character (Delete,
// Backspace, cursor keys, Home/End, Enter, Escape, the clipboard shortcuts) pass, and
// pasted or loaded text is not filtered.
#include <QObject>

class AddressKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
