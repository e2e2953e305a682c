/*
 * Tests the first selected file name on accept: a wildcard makes it the name filter, anything else
 * goes on to the base dialog.
 */
#include "FirmwareFileDialog.h"

#include <QFileInfo>

void FirmwareFileDialog::accept() {
    const QStringList chosen = selectedFiles();
    const QString name = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).fileName();
    if (name.contains(u'*') || name.contains(u'?')) {
        setNameFilter(name);
        return;
    }
    QFileDialog::accept();
}
