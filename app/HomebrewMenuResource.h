#pragma once
// The payload as the window carries it: the Qt resource HOMEBREW_MENU.
#include <QByteArray>

QByteArray LoadHomebrewMenuResource();
