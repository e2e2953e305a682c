// Paints the application icon, a red handheld whose screen shows a quill, into one PNG
// file per size: quillmark-<size>.png in the folder given first.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(size / 64.0, size / 64.0);
        PaintIcon(painter);
        painter.end();
        const QString file = QStringLiteral("%1/quillmark-%2.png").arg(folder).arg(size);
        if (size <= 0 || !image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
