#include "PathText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

bool IsDelimiter(QChar character) {
    return character == u'/' || character == QDir::separator();
}

}  // namespace

QString SettingsPathFor(const QString& executablePath) {
    qsizetype nameStart = executablePath.size();
    while (nameStart > 0 && !IsDelimiter(executablePath[nameStart - 1])) --nameStart;
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    if (dot >= nameStart) return executablePath.left(dot) + QStringLiteral(".ini");
    return executablePath + QStringLiteral(".ini");
}

QString WithTrailingDelimiter(const QString& folder) {
    if (!folder.isEmpty() && IsDelimiter(folder.back())) return folder;
    return folder + QDir::separator();
}

bool NamesExistingFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString ExecutablePath() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }
