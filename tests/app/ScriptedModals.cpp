#include "ScriptedModals.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

void ScriptedModals::RunBox(QMessageBox& box) {
    const QAbstractButton* escape = box.escapeButton();
    boxes.push_back({box.windowTitle(), box.icon(), box.text(), box.standardButtons(),
                     box.standardButton(box.defaultButton()),
                     escape ? box.standardButton(const_cast<QAbstractButton*>(escape)) : QMessageBox::NoButton,
                     box.textFormat(), QGuiApplication::overrideCursor() != nullptr});
    if (FBoxUsers.empty()) return;
    BoxUser user = std::move(FBoxUsers.front());
    FBoxUsers.pop_front();
    QTimer::singleShot(0, &box, [&box, user] { user(box); });
    ModalRunner::RunBox(box);
}

std::optional<QString> ScriptedModals::RunFileDialog(QFileDialog& dialog) {
    dialogs.push_back({dialog.windowTitle(), dialog.acceptMode(), dialog.fileMode(), dialog.options(),
                       dialog.nameFilters(), dialog.selectedNameFilter(), dialog.defaultSuffix(),
                       dialog.directory().absolutePath(), dialog.selectedFiles()});
    if (FAnswers.empty()) {
        ADD_FAILURE() << "a file dialog was shown without a prepared answer";
        return std::nullopt;
    }
    auto answer = std::move(FAnswers.front());
    FAnswers.pop_front();
    if (auto* user = std::get_if<DialogUser>(&answer)) {
        // Queued before the base call, which blocks: the timer fires once the dialog's own event
        // loop runs.
        QTimer::singleShot(0, &dialog, [&dialog, work = *user] { work(dialog); });
        return ModalRunner::RunFileDialog(dialog);
    }
    return std::get<std::optional<QString>>(answer);
}
