#include "TypingLimit.h"

#include <QLineEdit>

TypingLimit::TypingLimit(int maxLength, QLineEdit* field) : QValidator(field), FMaxLength(maxLength) {
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { FLastText = text; });
}

QValidator::State TypingLimit::validate(QString& input, int&) const {
    if (input.size() <= FMaxLength || input.size() < FLastText.size()) return Acceptable;
    return Invalid;
}
