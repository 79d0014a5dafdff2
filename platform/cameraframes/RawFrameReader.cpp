/*
 * Checks a raw frame's depth, the shared size limits, the Bayer minimum and the exact byte count
 * before anything is written. Only then does it widen every sample to 16 bits in one plane, so
 * samples are left as they were on any refusal.
 */
#include "platform/cameraframes/RawFrameReader.h"

bool ReadRawFrame(std::span<const std::uint8_t> buffer, const RawFrameShape& shape, CameraSamples& samples,
                  std::string* error)
{
    // Writes the reason only when error is non-null, and always answers false.
    auto fail = [error](std::string reason) {
        if (error)
            *error = std::move(reason);
        return false;
    };
    if (shape.bitsPerSample != 8 && shape.bitsPerSample != 16)
        return fail("카메라 스트림의 깊이가 이상합니다: " + std::to_string(shape.bitsPerSample) +
                    "비트 (8 또는 16이어야 합니다)");
    const int bytesPerSample = shape.bitsPerSample / 8;
    // The shared size check; a non-empty answer is the refusal itself.
    if (std::string refused = CheckFrameSize(shape.width, shape.height, 1, bytesPerSample); !refused.empty())
        return fail(std::move(refused));
    // Demosaicing needs at least a 2 x 2 cell so that every colour has a neighbour.
    if (shape.bayer != BayerPattern::None && (shape.width < 2 || shape.height < 2))
        return fail("베이어 프레임은 2 x 2 픽셀 이상이어야 합니다");
    const std::size_t count = static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.height);
    // The buffer must be exactly one unpadded frame; for example, 640 x 480 at 16 bits must be
    // 614400 bytes.
    if (buffer.size() != count * bytesPerSample)
        return fail("카메라 스트림 프레임의 크기가 맞지 않습니다: " + std::to_string(shape.width) + " x " +
                    std::to_string(shape.height) + " x " + std::to_string(shape.bitsPerSample) + "비트는 " +
                    std::to_string(count * bytesPerSample) + "바이트인데 " + std::to_string(buffer.size()) +
                    "바이트를 받았습니다");

    samples.values.resize(count);
    std::uint16_t* values = samples.values.data();
    if (bytesPerSample == 1) {
        // Multiplying by 257 spreads 0..255 exactly over 0..65535: 255 gives 65535, and 128 gives
        // 32896.
        for (std::size_t i = 0; i < count; ++i)
            values[i] = static_cast<std::uint16_t>(buffer[i] * 257);
    } else {
        // The low byte comes first, so the bytes 0x34, 0x12 give 0x1234.
        for (std::size_t i = 0; i < count; ++i)
            values[i] = static_cast<std::uint16_t>(buffer[2 * i] | buffer[2 * i + 1] << 8);
    }
    samples.width = shape.width;
    samples.height = shape.height;
    samples.planes = 1;
    samples.bayer = shape.bayer;
    return true;
}
