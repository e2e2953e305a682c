#pragma once
// Limits how many characters the user can type or paste into a field. Unlike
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
    int FMaxLength;
    // The field's text before the change under validation.
    QString FLastText;
};
