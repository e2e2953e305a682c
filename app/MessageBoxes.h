#pragma once
// The kinds of modal box through which the window speaks to the user.
#include <QString>

class QMessageBox;

// The information box: caption "Information", information icon, one "OK" button that
// answers both Enter and Escape.
void PrepareInformationBox(QMessageBox& box, const QString& text);

// The standard error report: caption = application title, error icon, one "OK" button,
// the text as the form model words it.
void PrepareErrorReport(QMessageBox& box, const QString& text);

// The question box: caption = application title, question icon, "Yes" and "No", with "No"
// the default and the answer to Escape, the text as the form model words it.
void PrepareQuestionBox(QMessageBox& box, const QString& text);
