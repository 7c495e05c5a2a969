/*
 * Holds a picture as 16-bit game colours and converts from a QImage. fromImage maps opaque enough
 * pixels through colour(), which sets the opaque bit. averageColour reads that bit back to skip
 * transparent pixels.
 */
#include "image16.h"

#include <algorithm>

Image16::Image16(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_pixels(width * height, 0)
{
}

quint16 Image16::colour(int r, int g, int b)
{
    // Dropping the low 3 bits truncates: 255 becomes 31, 8 becomes 1, 7 becomes 0.
    r = std::clamp(r, 0, 255) >> 3;
    g = std::clamp(g, 0, 255) >> 3;
    b = std::clamp(b, 0, 255) >> 3;
    return quint16(0x8000 | (r << 10) | (g << 5) | b);
}

Image16 Image16::fromImage(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Image16 result(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Pixels below half alpha keep the constructor's zero, the transparent value; the
            // unpremultiplied ARGB32 format keeps their colour unscaled by alpha.
            if (qAlpha(p) >= 128)
                result.setPixel(x, y, colour(qRed(p), qGreen(p), qBlue(p)));
        }
    }
    return result;
}

quint16 Image16::averageColour() const
{
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (quint16 p : m_pixels) {
        if (!(p & 0x8000))
            continue;
        r += (p >> 10) & 0x1F;
        g += (p >> 5) & 0x1F;
        b += p & 0x1F;
        ++n;
    }
    if (n == 0)
        return 0;
    // Integer division truncates each channel's mean, and the result has no opaque bit.
    return quint16(((r / n) << 10) | ((g / n) << 5) | (b / n));
}
