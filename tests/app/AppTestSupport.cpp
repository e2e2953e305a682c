#include "AppTestSupport.h"

#include <QFile>
#include <QTest>
#include <stdexcept>

QString StockImagePath() { return QStringLiteral(QUILLMARK_STOCK_IMAGE_PATH); }

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void TypeText(QWidget& widget, const QString& text) {
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(character), {});
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

WindowTest::WindowTest() {
    if (!FFolder.isValid()) throw std::runtime_error("no temporary folder");
    FExecutablePath = FFolder.filePath(QStringLiteral("quillmark"));
    // The user's configuration folder lies in the test's folder too.
    qputenv("XDG_CONFIG_HOME", UserConfigHome().toLocal8Bit());
}

WindowTest::~WindowTest() = default;

TFormMain& WindowTest::Window() {
    if (!FWindow) FWindow = std::make_unique<TFormMain>(modals, FExecutablePath);
    return *FWindow;
}

TFormMain& WindowTest::ShownWindow() {
    Window().show();
    return *FWindow;
}

// The folder stays, so the next window finds the files left in it.
void WindowTest::ForgetWindow() { FWindow.reset(); }

QLineEdit& WindowTest::Edit(const char* name) { return Control<QLineEdit>(name); }
