#pragma once
// The two kinds of modal box through which the window speaks to the user.
#include <QString>

class QMessageBox;

// The information box: caption "Information", information icon, one "OK" button that
// answers both Enter and Escape.
void PrepareInformationBox(QMessageBox& box, const QString& text);

// The standard error report: caption = application title, error icon, one "OK" button.
void PrepareErrorReport(QMessageBox& box, const QString& message);

// The error report's text: a "." is appended when the message's last character comes
// after "." in the character table, so "wrong firmware" ends in a full stop and
// "Reset failed (-5)" stays as it is.
QString ErrorReportText(const QString& message);
