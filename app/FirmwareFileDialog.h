#pragma once
// The file dialog of the input and output files. A name typed with a wildcard ("*", "?")
// is taken as a pattern for the listed files, as the system's classic dialogs take it,
// and the dialog stays open: it never returns a path with a wildcard.
#include <QFileDialog>

class FirmwareFileDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;

public slots:
    void accept() override;
};
