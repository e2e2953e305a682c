#include "AppTestSupport.h"

#include <QFile>
#include <stdexcept>

QString StockImagePath() { return QStringLiteral(QUILLMARK_STOCK_IMAGE_PATH); }

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

WindowTest::WindowTest() {
    if (!FFolder.isValid()) throw std::runtime_error("no temporary folder");
    FExecutablePath = FFolder.filePath(QStringLiteral("quillmark"));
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

void WindowTest::ForgetWindow() { FWindow.reset(); }

QLineEdit& WindowTest::Edit(const char* name) { return Control<QLineEdit>(name); }
