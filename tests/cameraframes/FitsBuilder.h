#pragma once
// FITS files laid out by hand, byte for byte as the format describes them (80-character
// cards in 2880-byte blocks, big-endian pixels), so the reader is tested against files it
// did not write, and a header can say anything a camera might send.
#include <cstdint>
#include <string>
#include <vector>

struct FitsCard {
    std::string key;
    std::string value;  // as it stands after "= ": 16, T, 'RGGB'
};

// A header of these cards, then END, then data, each padded to whole blocks.
std::vector<std::uint8_t> MakeFits(const std::vector<FitsCard>& cards, const std::vector<std::uint8_t>& data);

// An image of 8-bit samples (BITPIX 8) or 16-bit unsigned ones (BITPIX 16, BZERO 32768),
// with the axes given and extra cards after them; samples hold every plane in turn.
std::vector<std::uint8_t> ImageFits(int bitpix, const std::vector<long>& axes, const std::vector<std::uint16_t>& samples,
                                    const std::vector<FitsCard>& extra = {});
