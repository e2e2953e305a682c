#pragma once
// The key filter of the eight address fields: typed hexadecimal digits and control keys
// pass, every other typed character is swallowed. Pasted or loaded text is not filtered.
#include <QObject>

class AddressKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True for "0"-"9", "A"-"F", "a"-"f" and every code below 32 (backspace, Enter,
    // Escape, the clipboard shortcuts).
    static bool Passes(QChar typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
