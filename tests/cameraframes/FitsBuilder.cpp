/*
 * Builds FITS files byte by byte for the tests. ImageFits turns a bit depth, axes and samples into
 * header cards and a data block: big-endian offset words for BITPIX 16, one byte per sample
 * otherwise. MakeFits then writes each card as one 80-byte line, closes the header with END, and
 * pads the header with spaces to a whole 2880-byte block. It appends the data and pads that with
 * zeros to a block. Card places a key and a value in the fixed-format columns.
 */
#include "tests/cameraframes/FitsBuilder.h"

#include <algorithm>

namespace {

constexpr std::size_t kBlock = 2880;
constexpr std::size_t kCard = 80;

void AddCard(std::vector<std::uint8_t>& bytes, const std::string& text)
{
    // Longer text is cut and shorter text is space-filled, so each card adds exactly 80 bytes and
    // 36 cards fill one block.
    std::string card = text.substr(0, kCard);
    card.resize(kCard, ' ');
    bytes.insert(bytes.end(), card.begin(), card.end());
}

std::string Card(const FitsCard& card)
{
    std::string key = card.key;
    // The key fills columns 1 to 8, so "= " always falls in columns 9 and 10.
    key.resize(8, ' ');
    std::string value = card.value;
    // Numbers and logicals end in column 30, as the fixed format has them.
    if (value.empty() || value.front() != '\'')
        value.insert(0, value.size() < 20 ? 20 - value.size() : 0, ' ');
    return key + "= " + value;
}

void PadTo(std::vector<std::uint8_t>& bytes, std::uint8_t fill)
{
    // Rounds the size up to a multiple of 2880. A 5-card header (400 bytes) grows to 2880, a size
    // already on a block boundary is unchanged, and empty data (size 0) adds nothing.
    bytes.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, fill);
}

}  // namespace

std::vector<std::uint8_t> MakeFits(const std::vector<FitsCard>& cards, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> bytes;
    for (const FitsCard& card : cards)
        AddCard(bytes, Card(card));
    AddCard(bytes, "END");
    PadTo(bytes, ' ');
    bytes.insert(bytes.end(), data.begin(), data.end());
    PadTo(bytes, 0);
    return bytes;
}

std::vector<std::uint8_t> ImageFits(int bitpix, const std::vector<long>& axes, const std::vector<std::uint16_t>& samples,
                                    const std::vector<FitsCard>& extra)
{
    std::vector<FitsCard> cards = {{"SIMPLE", "T"}, {"BITPIX", std::to_string(bitpix)},
                                   {"NAXIS", std::to_string(axes.size())}};
    for (std::size_t i = 0; i < axes.size(); ++i)
        cards.push_back({"NAXIS" + std::to_string(i + 1), std::to_string(axes[i])});
    std::vector<std::uint8_t> data;
    if (bitpix == 16) {
        cards.push_back({"BZERO", "32768"});
        cards.push_back({"BSCALE", "1"});
        for (const std::uint16_t sample : samples) {
            // Flipping the top bit is the same as subtracting 32768 modulo 65536: 0 becomes 0x8000
            // (-32768) and 65535 becomes 0x7FFF. A reader that applies BZERO gets the sample back.
            // The high byte is written first.
            const auto stored = static_cast<std::uint16_t>(sample ^ 0x8000);  // sample - 32768 as two's complement
            data.push_back(static_cast<std::uint8_t>(stored >> 8));
            data.push_back(static_cast<std::uint8_t>(stored & 0xFF));
        }
    } else {
        // Any other BITPIX keeps only the low byte of each sample.
        for (const std::uint16_t sample : samples)
            data.push_back(static_cast<std::uint8_t>(sample));
    }
    // The extra cards come after the axis and scaling cards.
    cards.insert(cards.end(), extra.begin(), extra.end());
    return MakeFits(cards, data);
}
