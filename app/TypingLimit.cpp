#include "TypingLimit.h"

#include <QLineEdit>
#include <algorithm>

TypingLimit::TypingLimit(int maxLength, QLineEdit* field)
    : QValidator(field), FMaxLength(maxLength), FField(field) {
    // The field announces each change after it has been validated, so these keep the
    // state in front of the change that validate() sees.
    connect(field, &QLineEdit::textChanged, this, &TypingLimit::RememberField);
    connect(field, &QLineEdit::selectionChanged, this, &TypingLimit::RememberField);
    connect(field, &QLineEdit::cursorPositionChanged, this, &TypingLimit::RememberField);
}

void TypingLimit::RememberField() {
    FText = FField->text();
    if (FField->hasSelectedText()) {
        FEditStart = FField->selectionStart();
        FEditEnd = FField->selectionEnd();
    } else {
        FEditStart = FEditEnd = FField->cursorPosition();
    }
}

QValidator::State TypingLimit::validate(QString& input, int& position) const {
    // Setting the text clears the undo history: the program's text stays whole.
    if (input.size() <= FMaxLength || !FField->isUndoAvailable()) return Acceptable;

    const QStringView head = QStringView(FText).first(FEditStart);
    const QStringView tail = QStringView(FText).sliced(FEditEnd);
    const bool insertedAtSelection =
        input.size() >= head.size() + tail.size() && input.startsWith(head) && input.endsWith(tail);
    // Any other change (deleting, undoing) may shorten a text that is too long already.
    if (!insertedAtSelection) return input.size() < FText.size() ? Acceptable : Invalid;

    const qsizetype room = std::max<qsizetype>(0, FMaxLength - head.size() - tail.size());
    const qsizetype inserted = input.size() - head.size() - tail.size();
    if (inserted <= room) return Acceptable;
    if (room == 0) return Invalid;
    input = head.toString() + input.mid(head.size(), room) + tail.toString();
    position = static_cast<int>(head.size() + room);
    return Acceptable;
}
