#pragma once
// Limits how many characters the user can type or paste into a field, as a limited edit
// control does: an insertion keeps as many of its first characters as fit. Unlike
// QLineEdit::setMaxLength it leaves longer text set by the program (from the settings
// file) whole, and lets the user shorten such text.
#include <QValidator>

class QLineEdit;

class TypingLimit : public QValidator {
    Q_OBJECT
public:
    TypingLimit(int maxLength, QLineEdit* field);

    int MaxLength() const { return FMaxLength; }
    State validate(QString& input, int& position) const override;

private:
    void RememberField();

    int FMaxLength;
    QLineEdit* FField;
    // The field before the change under validation: its text and the selection that an
    // insertion replaces (both ends at the cursor when nothing is selected).
    QString FText;
    qsizetype FEditStart = 0;
    qsizetype FEditEnd = 0;
};
