#include "MessageBoxes.h"

#include <QMessageBox>

#include "ApplicationStart.h"

namespace {

void PrepareBox(QMessageBox& box, QMessageBox::Icon icon, const QString& caption,
                const QString& text) {
    box.setIcon(icon);
    box.setWindowTitle(caption);
    // Messages carry file names and field texts: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
}

}  // namespace

void PrepareInformationBox(QMessageBox& box, const QString& text) {
    PrepareBox(box, QMessageBox::Information, QStringLiteral("Information"), text);
}

void PrepareErrorReport(QMessageBox& box, const QString& message) {
    PrepareBox(box, QMessageBox::Critical, QString::fromUtf8(kApplicationTitle),
               ErrorReportText(message));
}

QString ErrorReportText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}
