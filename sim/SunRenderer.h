#pragma once
// The simulated webcam picture: a limb-darkened solar disc on a dark sky, 320 x 240
// pixels, 3 bytes per pixel in blue, green, red order, rows bottom-up (row 0 of the data
// is the bottom line). Pixel noise comes from a seeded generator, so the same seed and
// the same offsets give the same frames.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct SunAppearance {
    double centreX = 160.0;  // frame coordinates at zero offset; rows from the bottom
    double centreY = 120.0;
    double radius = 90.0;
    double limbDarkening = 0.6;  // u of I(mu) = 1 - u (1 - mu)
    std::array<double, 3> disc = {60.0, 190.0, 250.0};  // disc centre, B G R
    std::array<double, 3> sky = {12.0, 10.0, 10.0};
    double noiseSigma = 3.0;  // grey levels
};

class CSunRenderer {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr std::size_t kRowBytes = kWidth * 3;
    static constexpr std::size_t kFrameBytes = kRowBytes * kHeight;  // 230,400

    explicit CSunRenderer(std::uint32_t seed = 1, const SunAppearance& appearance = {});

    void SetNoise(bool on) { m_noise = on; }
    bool Noise() const { return m_noise; }
    const SunAppearance& Appearance() const { return m_appearance; }

    // Draws the frame with the disc moved by (offsetX, offsetY) pixels into out; false,
    // with out untouched, when out holds fewer than kFrameBytes. Allocates nothing.
    bool Render(double offsetX, double offsetY, std::span<std::uint8_t> out);

private:
    static constexpr std::size_t kNoiseTableSize = 4096;

    SunAppearance m_appearance;
    bool m_noise = true;
    std::uint32_t m_frameState;
    std::array<std::int8_t, kNoiseTableSize> m_noiseTable{};
};
