#pragma once
// The grey conversion kernels: the same result (each pixel's three bytes summed and
// divided by 3, stored column by column) by the widest vector instructions the processor
// has. The choice is made once, at the first conversion.
#include <cstdint>
#include <span>

using GreyKernel = void (*)(const std::uint8_t* frame, std::uint8_t* grey);

struct GreyKernelInfo {
    const char* name;
    GreyKernel convert;
};

// The kernels this processor can run, fastest first.
std::span<const GreyKernelInfo> AvailableGreyKernels();

// The kernels, one per instruction set (each in its own file, built for that set).
void ConvertToGreyAvx2(const std::uint8_t* frame, std::uint8_t* grey);
void ConvertToGreyAvx512(const std::uint8_t* frame, std::uint8_t* grey);
void ConvertToGreyPortable(const std::uint8_t* frame, std::uint8_t* grey);
