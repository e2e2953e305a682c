#pragma once
// A main window in a folder of its own, with the helpers the window tests share.
#include <QByteArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "FormMain.h"
#include "ScriptedModals.h"

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts) PrintTo(text, out), *out << ' ';
    *out << '}';
}

// The synthetic stock image made for the tests.
QString StockImagePath();

// The "DONE" box of a patch with the first-start rows: file system 1 lies above the stock
// device's 1 MB chip.
inline const QString kDoneWithFirstStartRows = QStringLiteral(
    "DONE\nFile system 1 (90100000-90FFFFFF) lies past the first 1 MB of the external flash, all that the stock "
    "device's chip (JEDEC ID C2 25 34) holds: it needs a larger chip");

void WriteBytes(const QString& path, const QByteArray& bytes);
// Types the text key by key, as a keyboard that has every character would (QTest::keyClicks
// types Latin-1 characters only).
void TypeText(QWidget& widget, const QString& text);
QByteArray ReadBytes(const QString& path);

class WindowTest {
public:
    WindowTest();
    ~WindowTest();

    // The window as created, not yet shown; the executable is taken to lie in Folder().
    TFormMain& Window();
    // Shows the window, which loads the settings.
    TFormMain& ShownWindow();
    // Takes the executable to lie at that path instead (before the window is made).
    void SetExecutablePath(const QString& path) { FExecutablePath = path; }
    // Drops the current window (without closing it) so the next call makes a new one.
    void ForgetWindow();

    QString Folder() const { return FFolder.path(); }
    QString SettingsFile() const { return FFolder.filePath(QStringLiteral("quillmark.ini")); }
    // The folder that holds the users' configuration folders, and the settings file there.
    QString UserConfigHome() const { return FFolder.filePath(QStringLiteral("config-home")); }
    QString UserSettingsFile() const { return UserConfigHome() + QStringLiteral("/quillmark/quillmark.ini"); }
    QLineEdit& Edit(const char* name);
    template <typename T>
    T& Control(const char* name) {
        T* control = Window().findChild<T*>(QString::fromUtf8(name));
        if (!control) throw std::runtime_error(std::string("no control ") + name);
        return *control;
    }

    ScriptedModals modals;

private:
    QTemporaryDir FFolder;
    QString FExecutablePath;
    std::unique_ptr<TFormMain> FWindow;
};
