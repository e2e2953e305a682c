#pragma once
#include <QFont>

// The window's font: Tahoma at 8 points where it is installed, else the platform's
// closest sans font at Tahoma's character height of 11 pixels.
QFont WindowFont();
