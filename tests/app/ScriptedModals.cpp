#include "ScriptedModals.h"

#include <QGuiApplication>
#include <QPushButton>
#include <gtest/gtest.h>

void ScriptedModals::RunBox(QMessageBox& box) {
    const QAbstractButton* escape = box.escapeButton();
    boxes.push_back({box.windowTitle(), box.icon(), box.text(), box.standardButtons(),
                     box.standardButton(box.defaultButton()),
                     escape ? box.standardButton(const_cast<QAbstractButton*>(escape)) : QMessageBox::NoButton,
                     box.textFormat(), QGuiApplication::overrideCursor() != nullptr});
}

std::optional<QString> ScriptedModals::RunFileDialog(QFileDialog& dialog) {
    dialogs.push_back({dialog.windowTitle(), dialog.acceptMode(), dialog.fileMode(), dialog.options(),
                       dialog.nameFilters(), dialog.selectedNameFilter(), dialog.defaultSuffix(),
                       dialog.directory().absolutePath(), dialog.selectedFiles()});
    if (FAnswers.empty()) {
        ADD_FAILURE() << "a file dialog was shown without a prepared answer";
        return std::nullopt;
    }
    const bool chosen = FAnswers.front().has_value();
    const QString path = FAnswers.front().value_or(QString());
    FAnswers.pop_front();
    if (!chosen) return std::nullopt;
    return path;
}
