#pragma once

namespace ferrovel {

// The four tile sizes of the board; the font size is the pixel size of the character.
enum class TileSize { small, medium, platform, clock };

struct TileMetrics
{
    int width;
    int height;
    int fontSize;

    bool operator==(const TileMetrics&) const = default;
};

// A tile as drawn at the usual desktop font.
constexpr TileMetrics drawnMetrics(TileSize size) noexcept
{
    switch (size) {
    case TileSize::small:
        return {22, 32, 22};
    case TileSize::medium:
        return {24, 34, 24};
    case TileSize::platform:
        return {34, 44, 30};
    case TileSize::clock:
        return {40, 58, 44};
    }
    return {22, 32, 22};
}

// A tile as shown: grown with the desktop's font, so its character stays as large beside the text.
TileMetrics metrics(TileSize size);

// Every size shares the corner radius.
inline constexpr double tileCornerRadius = 3.0;

} // namespace ferrovel
