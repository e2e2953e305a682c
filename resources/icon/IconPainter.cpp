// Paints the application icon, a red handheld whose screen shows a quill, into one PNG
// file per size, quillmark-<size>.png, and into the Windows icon file quillmark.ico that
// holds every size, all in the folder given first.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The picture is drawn on a 64 x 64 grid and scaled to each size.
void PaintIcon(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(QColor(0x5A, 0x0F, 0x14), 2));
    painter.setBrush(QColor(0xB3, 0x20, 0x2A));
    painter.drawRoundedRect(QRectF(2, 10, 60, 44), 7, 7);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x26, 0x26, 0x26));
    painter.drawRoundedRect(QRectF(15, 14, 34, 25), 2, 2);
    painter.setBrush(QColor(0xC9, 0xD9, 0xA6));
    painter.drawRect(QRectF(18, 17, 28, 19));

    // The quill: a feather on a diagonal with its nib at the lower left.
    QPainterPath feather;
    feather.moveTo(21, 34);
    feather.cubicTo(26, 24, 34, 19, 44, 18);
    feather.cubicTo(40, 25, 33, 30, 23, 33);
    feather.closeSubpath();
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    painter.drawPath(feather);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(20, 35), QPointF(29, 28));
    painter.setPen(Qt::NoPen);

    // The cross-shaped pad at the left and two round buttons at the right.
    painter.setBrush(QColor(0x2A, 0x2A, 0x2A));
    painter.drawRect(QRectF(6, 41, 13, 4));
    painter.drawRect(QRectF(10.5, 36.5, 4, 13));
    painter.setBrush(QColor(0xE8, 0xB0, 0x20));
    painter.drawEllipse(QPointF(47, 46), 3.5, 3.5);
    painter.drawEllipse(QPointF(55, 41), 3.5, 3.5);
}

QImage IconOfSize(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(size / 64.0, size / 64.0);
    PaintIcon(painter);
    painter.end();
    return image;
}

template <typename Value>
void Append(QByteArray& bytes, Value value) {
    const Value little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An icon file: its directory, then each size as a PNG image (read by Windows Vista on).
bool WriteIconFile(const QString& file, const std::vector<QImage>& images) {
    std::vector<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return false;
        pngs.push_back(png);
    }
    QByteArray icon;
    Append<quint16>(icon, 0);  // reserved
    Append<quint16>(icon, 1);  // an icon, not a cursor
    Append<quint16>(icon, static_cast<quint16>(images.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Width and height 0 stand for 256.
        Append<quint8>(icon, static_cast<quint8>(images[i].width()));
        Append<quint8>(icon, static_cast<quint8>(images[i].height()));
        Append<quint8>(icon, 0);    // no palette
        Append<quint8>(icon, 0);    // reserved
        Append<quint16>(icon, 1);   // colour planes
        Append<quint16>(icon, 32);  // bits per pixel
        Append<quint32>(icon, static_cast<quint32>(pngs[i].size()));
        Append<quint32>(icon, offset);
        offset += static_cast<quint32>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) icon.append(png);
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(icon) == icon.size() && out.commit();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    std::vector<QImage> images;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString file = QStringLiteral("%1/quillmark-%2.png").arg(folder).arg(size);
        if (size <= 0 || size > 256 || !(images.emplace_back(IconOfSize(size))).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QString iconFile = folder + QStringLiteral("/quillmark.ico");
    if (!WriteIconFile(iconFile, images)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(iconFile));
        return 1;
    }
    return 0;
}
