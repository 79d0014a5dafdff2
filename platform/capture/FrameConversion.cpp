/*
 * Converts Qt images and video frames into the driver frame layout. The picture is scaled to the
 * format's size, converted to 24-bit blue-green-red or 16-bit 5-5-5, and written bottom-up, with
 * each row zero-padded to the stride. Nothing is written when the image, the format or the output
 * size is refused.
 */
#include "platform/capture/FrameConversion.h"

#include "platform/capture/CaptureDriver.h"

#include <QImage>
#include <QVideoFrame>
#include <QtEndian>

#include <cstring>

bool ConvertImageToFrame(const QImage& image, const BITMAPINFOHEADER& format, std::span<BYTE> out)
{
    // out must hold at least FrameBytes; a larger span keeps its extra bytes untouched.
    if (image.isNull() || !IsDeliverable(format) || out.size() < FrameBytes(format))
        return false;
    const int width = format.biWidth;
    const int height = format.biHeight;
    // A mismatched image is stretched to fit, ignoring its aspect ratio.
    const QImage sized = image.size() == QSize(width, height)
        ? image
        : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool deep = format.biBitCount == 24;
    const QImage pixels = sized.convertToFormat(deep ? QImage::Format_BGR888 : QImage::Format_RGB555);
    if (pixels.isNull())
        return false;

    const std::size_t stride = FrameStride(format);
    const std::size_t used = static_cast<std::size_t>(width) * (deep ? 3 : 2);
    for (int y = 0; y < height; ++y) {
        BYTE* row = out.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        if (deep) {
            std::memcpy(row, pixels.constScanLine(y), used);
        } else {
            // Each 16-bit pixel is written little-endian, whatever the host byte order.
            const auto* words = reinterpret_cast<const quint16*>(pixels.constScanLine(y));
            for (int x = 0; x < width; ++x)
                qToLittleEndian<quint16>(words[x], row + 2 * x);
        }
        // Padding is zeroed: 161 pixels at 24 bits use 483 of the 484 bytes in each row.
        std::memset(row + used, 0, stride - used);
    }
    return true;
}

bool ConvertVideoFrame(const QVideoFrame& frame, const BITMAPINFOHEADER& format, std::span<BYTE> out)
{
    if (!frame.isValid())
        return false;
    // An invalid frame is refused; a valid one goes through its QImage form.
    return ConvertImageToFrame(frame.toImage(), format, out);
}
