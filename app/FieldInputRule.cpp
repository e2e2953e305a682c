#include "FieldInputRule.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

std::u16string_view Utf16(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

bool TypesText(const QEvent& event) {
    if (event.type() == QEvent::KeyPress) {
        // Delete comes as U+007F, Backspace and the clipboard shortcuts as codes below 32.
        const QString text = static_cast<const QKeyEvent&>(event).text();
        return !text.isEmpty() && text.front().category() != QChar::Other_Control;
    }
    return event.type() == QEvent::InputMethod &&
           !static_cast<const QInputMethodEvent&>(event).commitString().isEmpty();
}

}  // namespace

FieldInputRule::FieldInputRule(quillmark::TextField field, QLineEdit* edit)
    : QValidator(edit), FField(field), FEdit(edit) {
    // The field announces a change of its text after it has been validated, so these keep
    // the state in front of the change that validate() sees. A cursor that moves with a
    // change under way (committed input moves it first) belongs to that change.
    connect(edit, &QLineEdit::textChanged, this, &FieldInputRule::RememberField);
    const auto rememberSelection = [this] {
        if (FEdit->text() == FText) RememberField();
    };
    connect(edit, &QLineEdit::selectionChanged, this, rememberSelection);
    connect(edit, &QLineEdit::cursorPositionChanged, this, rememberSelection);
    edit->installEventFilter(this);
}

bool FieldInputRule::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEdit) FArrival = TypesText(*event) ? quillmark::Arrival::Typed : quillmark::Arrival::Pasted;
    return QValidator::eventFilter(watched, event);
}

void FieldInputRule::RememberField() {
    FText = FEdit->text();
    if (FEdit->hasSelectedText()) {
        FEditStart = FEdit->selectionStart();
        FEditEnd = FEdit->selectionEnd();
    } else {
        FEditStart = FEditEnd = FEdit->cursorPosition();
    }
}

QValidator::State FieldInputRule::validate(QString& input, int& position) const {
    // Setting the text clears the undo history: the program's text stays whole.
    if (!FEdit->isUndoAvailable()) return Acceptable;

    const QStringView head = QStringView(FText).first(FEditStart);
    const QStringView tail = QStringView(FText).sliced(FEditEnd);
    const bool insertedAtSelection =
        input.size() >= head.size() + tail.size() && input.startsWith(head) && input.endsWith(tail);
    // Any other change (deleting, undoing) may shorten a text that is too long already.
    if (!insertedAtSelection) return input.size() < FText.size() ? Acceptable : Invalid;

    const QStringView inserted = QStringView(input).sliced(head.size(), input.size() - head.size() - tail.size());
    if (inserted.isEmpty()) return Acceptable;
    const auto kept = quillmark::AcceptedInsertion(FField, Utf16(head), Utf16(inserted), Utf16(tail), FArrival);
    if (!kept) return Invalid;
    const QString keptText = QString::fromUtf16(kept->data(), qsizetype(kept->size()));
    input = head.toString() + keptText + tail.toString();
    position = static_cast<int>(head.size() + keptText.size());
    return Acceptable;
}
