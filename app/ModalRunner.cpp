/*
 * Runs a prepared box or dialog in a nested event loop, so the caller waits until the user has
 * answered.
 */
#include "ModalRunner.h"

#include <QFileDialog>
#include <QMessageBox>

void ModalRunner::RunBox(QMessageBox& box) { box.exec(); }

std::optional<QString> ModalRunner::RunFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
}
