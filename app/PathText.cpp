/*
 * Derives the settings file's path from the executable's path by text alone, then asks the file
 * system whether that place can be used.
 */
#include "PathText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

bool IsDelimiter(QChar character) {
    return character == u'/' || character == QDir::separator();
}

// Tried rather than read from the permissions, which do not tell the whole story on
// every platform.
bool FolderTakesNewFiles(const QString& folder) {
    // The X's give way to a unique name, and the probe is deleted again when it goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.quillmark-XXXXXX"));
    return probe.open();
}

}  // namespace

QString SettingsPathFor(const QString& executablePath) {
    qsizetype nameStart = executablePath.size();
    while (nameStart > 0 && !IsDelimiter(executablePath[nameStart - 1])) --nameStart;
    // In "/opt/a.b/tool" the name starts at 9 and the last dot is at 6, so ".ini" is appended.
    // Without a dot the result is -1, also below nameStart.
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    if (dot >= nameStart) return executablePath.left(dot) + QStringLiteral(".ini");
    return executablePath + QStringLiteral(".ini");
}

QString SettingsFileLocation(const QString& executablePath) {
    const QFileInfo beside(SettingsPathFor(executablePath));
    // exists() follows a link, so a link whose target is missing counts only through isSymLink().
    if (beside.exists() || beside.isSymLink() || FolderTakesNewFiles(beside.path())) return beside.filePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u'/' + beside.fileName();
}

QString WithTrailingDelimiter(const QString& folder) {
    if (!folder.isEmpty() && IsDelimiter(folder.back())) return folder;
    return folder + QDir::separator();
}

bool NamesExistingFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString ExecutablePath() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }
