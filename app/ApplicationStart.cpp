#include "ApplicationStart.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

void PrepareApplication(QApplication& application) {
    application.setApplicationName(QStringLiteral("quillmark"));
    application.setApplicationVersion(QStringLiteral(QUILLMARK_VERSION));
    // No display name: the platform would append it to the caption of every box.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icon/quillmark-%1.png").arg(size), QSize(size, size));
    application.setWindowIcon(icon);
}

QString ExecutablePath() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }
