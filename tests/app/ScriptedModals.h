#pragma once
// Answers the window's boxes and dialogs in place of a user and records what was shown.
#include <QFileDialog>
#include <QMessageBox>
#include <deque>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "ModalRunner.h"

struct ShownBox {
    QString caption;
    QMessageBox::Icon icon;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
    Qt::TextFormat textFormat;
    bool waitCursorShown;
};

struct ShownDialog {
    QString caption;
    QFileDialog::AcceptMode acceptMode;
    QFileDialog::FileMode fileMode;
    QFileDialog::Options options;
    QStringList nameFilters;
    QString selectedNameFilter;
    QString defaultSuffix;
    QString directory;
    QStringList selectedFiles;
};

class ScriptedModals : public ModalRunner {
public:
    // The answer to the next file dialog: a chosen path, or nothing for Cancel.
    void AnswerNextDialog(std::optional<QString> answer) { FAnswers.push_back(std::move(answer)); }
    // The next file dialog runs for real; `user` works its widgets once it is shown and
    // ends by closing it. The dialog's result is the answer.
    using DialogUser = std::function<void(QFileDialog&)>;
    void UseNextDialog(DialogUser user) { FAnswers.push_back(std::move(user)); }

    // The next box runs for real; `user` works it once it is shown (clicks a button, presses
    // a key). Unscripted boxes are recorded and closed at once without an answer.
    using BoxUser = std::function<void(QMessageBox&)>;
    void UseNextBox(BoxUser user) { FBoxUsers.push_back(std::move(user)); }

    void RunBox(QMessageBox& box) override;
    std::optional<QString> RunFileDialog(QFileDialog& dialog) override;

    std::vector<ShownBox> boxes;
    std::vector<ShownDialog> dialogs;

private:
    std::deque<std::variant<std::optional<QString>, DialogUser>> FAnswers;
    std::deque<BoxUser> FBoxUsers;
};
