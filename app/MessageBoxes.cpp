#include "MessageBoxes.h"

#include <QMessageBox>

#include "BoxTexts.h"

namespace {

void PrepareBox(QMessageBox& box, QMessageBox::Icon icon, const char* caption, const QString& text) {
    box.setIcon(icon);
    box.setWindowTitle(QString::fromUtf8(caption));
    // Messages carry file names and field texts: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The button has to exist before the next two calls, which pick it out of the box's own
    // buttons.
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
}

}  // namespace

void PrepareInformationBox(QMessageBox& box, const QString& text) {
    PrepareBox(box, QMessageBox::Information, quillmark::kInformationCaption, text);
}

void PrepareErrorReport(QMessageBox& box, const QString& text) {
    PrepareBox(box, QMessageBox::Critical, quillmark::kApplicationTitle, text);
}

void PrepareQuestionBox(QMessageBox& box, const QString& text) {
    PrepareBox(box, QMessageBox::Question, quillmark::kApplicationTitle, text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
}
