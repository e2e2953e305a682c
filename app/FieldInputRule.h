#pragma once
// Lets a field take only what the form model keeps of the text the user types or pastes
// into it (the address fields' key filter, the typing limits). It judges the text that
// arrives, whatever key or input method brought it. Text set by the program (loaded,
// chosen in a dialog) stays whole, and the user may shorten such text.
#include <QValidator>

#include "FieldEditing.h"

class QLineEdit;

class FieldInputRule : public QValidator {
    Q_OBJECT
public:
    FieldInputRule(quillmark::TextField field, QLineEdit* edit);

    State validate(QString& input, int& position) const override;

protected:
    // Notes whether the event being handled types text: a key press that brings text, or
    // an input method's committed text. Any other change (a paste, a drop) is pasted text.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RememberField();

    quillmark::TextField FField;
    QLineEdit* FEdit;
    quillmark::Arrival FArrival = quillmark::Arrival::Pasted;
    // The field before the change under validation: its text and the selection that an
    // insertion replaces (both ends at the cursor when nothing is selected).
    QString FText;
    qsizetype FEditStart = 0;
    qsizetype FEditEnd = 0;
};
