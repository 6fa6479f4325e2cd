#pragma once

namespace ferrovel {

// The four tile sizes of the board, in points; the font size is the point size of the character.
enum class TileSize { small, medium, platform, clock };

struct TileMetrics
{
    int width;
    int height;
    int fontSize;
};

constexpr TileMetrics metrics(TileSize size) noexcept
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

// Every size shares the corner radius.
inline constexpr double tileCornerRadius = 3.0;

} // namespace ferrovel
