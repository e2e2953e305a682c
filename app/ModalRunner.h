#pragma once
// The one place where the window's modal boxes and dialogs are run. The window prepares a
// box or dialog completely and hands it over; tests replace this runner to answer without
// blocking.
#include <QString>
#include <optional>

class QFileDialog;
class QMessageBox;

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Shows the box modally until the user closes it.
    virtual void RunBox(QMessageBox& box);
    // Shows the dialog modally; the chosen path, or nothing when the user cancels.
    virtual std::optional<QString> RunFileDialog(QFileDialog& dialog);
};
