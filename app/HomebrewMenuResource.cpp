#include "HomebrewMenuResource.h"

#include <QFile>

#include "Error.h"

QByteArray LoadHomebrewMenuResource() {
    QFile resource(QStringLiteral(":/HOMEBREW_MENU"));
    if (!resource.open(QIODevice::ReadOnly)) throw quillmark::Error("The resource HOMEBREW_MENU is missing");
    return resource.readAll();
}
