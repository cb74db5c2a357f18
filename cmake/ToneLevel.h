#pragma once
// How strongly a tone is in one channel's samples: the DFT bin at the
// tone's cycles per frame, in codes (half the tone's peak-to-peak).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

inline double ToneLevel(const std::vector<uint8_t>& x, size_t stride, size_t offset, double cyclesPerFrame)
{
    double re = 0, im = 0;
    size_t n = 0;
    for (size_t i = offset; i < x.size(); i += stride, ++n) {
        double a = 2 * std::numbers::pi * cyclesPerFrame * static_cast<double>(n);
        re += (x[i] - 128.0) * std::cos(a);
        im -= (x[i] - 128.0) * std::sin(a);
    }
    return std::hypot(re, im) / static_cast<double>(n);
}
