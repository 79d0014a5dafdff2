/*
 * Lists once the grey kernels this processor can run, fastest first, with the portable one always
 * last, so the list is never empty.
 */
#include "tracking/GreyConversion.h"

#include "tracking/TrackingStore.h"

#include <array>

namespace {

struct CKernelList {
    // Room for at most three Adds, as many as DetectKernels makes.
    std::array<GreyKernelInfo, 3> items{};
    std::size_t count = 0;

    void Add(GreyKernelInfo kernel) { items[count++] = kernel; }
};

CKernelList DetectKernels()
{
    CKernelList list;
#ifdef VESKORA_GREY_AVX
    __builtin_cpu_init();
    // The AVX-512 kernel needs both byte-word and VBMI support.
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
        list.Add({"avx512vbmi", ConvertToGreyAvx512});
    if (__builtin_cpu_supports("avx2"))
        list.Add({"avx2", ConvertToGreyAvx2});
#endif
    list.Add({"portable", ConvertToGreyPortable});
    return list;
}

}  // namespace

std::span<const GreyKernelInfo> AvailableGreyKernels()
{
    static const CKernelList kernels = DetectKernels();
    return {kernels.items.data(), kernels.count};
}

void ConvertToGreyPortable(const std::uint8_t* frame, std::uint8_t* grey)
{
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const std::uint8_t* p = frame + (kFrameWidth * y + x) * 3;
            // Integer division truncates: 10 + 10 + 11 = 31 gives 10.
            grey[x * kFrameHeight + y] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
        }
}
