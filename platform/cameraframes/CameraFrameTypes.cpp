/*
 * Refuses a frame whose sides or pixel bytes pass the limits before any buffer is sized for it,
 * giving the refusing line or an empty string.
 */
#include "platform/cameraframes/CameraFrameTypes.h"

std::string CheckFrameSize(long long width, long long height, long long planes, int bytesPerSample)
{
    // Each side must be from 1 to 16384; zero or negative sides are refused here.
    auto sideFits = [](long long side) { return side >= 1 && side <= kCameraLargestSide; };
    if (!sideFits(width) || !sideFits(height))
        return "카메라 프레임 크기가 이상합니다: " + std::to_string(width) + " x " + std::to_string(height) +
               " (한 변은 1~" + std::to_string(kCameraLargestSide) + " 픽셀)";
    // Both sides are at most 2^14, so the product cannot overflow.
    const unsigned long long bytes = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) *
                                     static_cast<unsigned long long>(planes) * static_cast<unsigned>(bytesPerSample);
    // 8192 x 8192 x 1 plane x 2 bytes is exactly 128 MiB and passes. 16384 x 16384 x 1 x 1 is 256
    // MiB and is refused, with the size shown in whole MiB.
    if (bytes > kCameraLargestFrameBytes)
        return "카메라 프레임이 너무 큽니다: " + std::to_string(bytes >> 20) + " MiB (최대 " +
               std::to_string(kCameraLargestFrameBytes >> 20) + " MiB)";
    return {};
}
