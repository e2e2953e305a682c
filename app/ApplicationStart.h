#pragma once
class QApplication;

// The application's title: the main window's caption and the caption of the standard
// error report.
inline constexpr char kApplicationTitle[] = "Game & Watch - Quillmark";

// Gives the application its title and its icon.
void PrepareApplication(QApplication& application);
