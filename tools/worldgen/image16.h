#pragma once

#include <QImage>
#include <QVector>

// A picture in the game's 16-bit colour: red bits 10-14, green 5-9, blue 0-4,
// bit 15 set on every opaque pixel and 0 for a transparent one (the form the
// editor decodes art into).
class Image16
{
public:
    Image16() = default;
    Image16(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isNull() const { return m_width <= 0 || m_height <= 0; }
    quint16 pixel(int x, int y) const { return m_pixels[y * m_width + x]; }
    void setPixel(int x, int y, quint16 value) { m_pixels[y * m_width + x] = value; }
    const QVector<quint16> &pixels() const { return m_pixels; }

    // Pixels with alpha of at least one half become opaque.
    static Image16 fromImage(const QImage &image);
    static quint16 colour(int r, int g, int b);
    // Average colour of the opaque pixels without the opaque bit (0 when none).
    quint16 averageColour() const;

private:
    int m_width = 0;
    int m_height = 0;
    QVector<quint16> m_pixels;
};
