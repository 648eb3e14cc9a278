// Renders the tool's SVG icon into a Windows icon file with the usual sizes,
// each stored as PNG (which Windows Vista and later, and wine, read):
//   make-icon app/dialog/mivo.svg app/dialog/mivo.ico
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icon ICON.svg ICON.ico\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) return 1;
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
    QList<QByteArray> images;
    for (int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        images.append(png);
    }
    // ICONDIR, then one ICONDIRENTRY per image, then the images.
    QByteArray ico;
    auto u16 = [&](quint16 v) { ico.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xFFFF)), u16(quint16(v >> 16)); };
    u16(0), u16(1), u16(quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int k = 0; k < images.size(); ++k) {
        ico.append(char(sizes[k] >= 256 ? 0 : sizes[k]))
            .append(char(sizes[k] >= 256 ? 0 : sizes[k]));
        ico.append(char(0)).append(char(0));  // no palette, reserved
        u16(1), u16(32);                      // planes, bits per pixel
        u32(quint32(images[k].size())), u32(offset);
        offset += quint32(images[k].size());
    }
    for (const auto& png : images) ico.append(png);
    QFile out(QString::fromLocal8Bit(argv[2]));
    return out.open(QIODevice::WriteOnly) && out.write(ico) == ico.size() ? 0 : 1;
}
