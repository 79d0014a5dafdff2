/*
 * Draws each frame by testing every pixel's distance from the shifted disc centre. Inside the limb
 * plus half a pixel it blends sky and limb-darkened disc colour by coverage, then adds one noise
 * value shared by all three channels. The noise comes from a table of normal values filled once
 * from the seed. Each frame an xorshift state, advanced from m_frameState, picks the entries, so
 * successive frames differ yet repeat for the same seed.
 */
#include "sim/SunRenderer.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

std::uint32_t XorShift(std::uint32_t& state)
{
    // 32-bit xorshift: a zero state would stay zero, which the | 1u at each seeding rules out.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::uint8_t ToByte(float value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

}  // namespace

CSunRenderer::CSunRenderer(std::uint32_t seed, const SunAppearance& appearance)
    : m_appearance(appearance), m_frameState(seed | 1u)
{
    // Normal noise drawn once; each frame picks from the table with a cheap generator.
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, appearance.noiseSigma);
    for (auto& value : m_noiseTable)
        value = static_cast<std::int8_t>(std::clamp(std::lround(normal(random)), -127L, 127L));
}

bool CSunRenderer::Render(double offsetX, double offsetY, std::span<std::uint8_t> out)
{
    if (out.size() < kFrameBytes)
        return false;
    const float cx = static_cast<float>(m_appearance.centreX + offsetX);
    const float cy = static_cast<float>(m_appearance.centreY + offsetY);
    const float radius = static_cast<float>(m_appearance.radius);
    const float u = static_cast<float>(m_appearance.limbDarkening);
    // Pixels whose centre lies within half a pixel of the limb are partly covered.
    const float outer = radius + 0.5f;
    const float outer2 = outer * outer;
    const float inverseRadius2 = 1.0f / (radius * radius);
    std::array<float, 3> sky{}, disc{};
    for (int c = 0; c < 3; ++c) {
        sky[c] = static_cast<float>(m_appearance.sky[c]);
        disc[c] = static_cast<float>(m_appearance.disc[c]);
    }

    std::uint32_t noiseState = XorShift(m_frameState) | 1u;
    std::uint8_t* pixel = out.data();
    for (int y = 0; y < kHeight; ++y) {
        const float dy = static_cast<float>(y) - cy;
        const float dy2 = dy * dy;
        for (int x = 0; x < kWidth; ++x, pixel += 3) {
            const float dx = static_cast<float>(x) - cx;
            const float r2 = dx * dx + dy2;
            float level[3] = {sky[0], sky[1], sky[2]};
            if (r2 < outer2) {
                const float r = std::sqrt(r2);
                // With radius 90 the limb ring runs to 90.5: a pixel at r 90 gets coverage 0.5,
                // and one at 89.5 or less gets full colour.
                const float coverage = std::min(outer - r, 1.0f);
                // Clamped to 0 for the ring beyond the radius; intensity falls from 1 at the
                // centre to 1 - u, 0.4 by default, at the limb.
                const float mu = std::sqrt(std::max(1.0f - r2 * inverseRadius2, 0.0f));
                const float intensity = 1.0f - u * (1.0f - mu);
                for (int c = 0; c < 3; ++c)
                    level[c] = sky[c] + coverage * (disc[c] * intensity - sky[c]);
            }
            const float noise = m_noise
                ? static_cast<float>(m_noiseTable[XorShift(noiseState) % kNoiseTableSize])
                : 0.0f;
            for (int c = 0; c < 3; ++c)
                pixel[c] = ToByte(level[c] + noise);
        }
    }
    return true;
}
