// Fitting a line of text into a width.
#include "text_fit.h"

#include <imgui.h>

#include <vector>

namespace {

float Width(const ImFont* font, float size, const std::string& text) {
    return const_cast<ImFont*>(font)->CalcTextSizeA(size, 1e9f, 0.0f, text.c_str()).x;
}

// Byte offsets where a cut may fall: the start of each UTF-8 sequence, and the end.
std::vector<size_t> CutPoints(const std::string& text) {
    std::vector<size_t> points;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            points.push_back(i);
    points.push_back(text.size());
    return points;
}

} // namespace

std::string FitText(const ImFont* font, float size, const std::string& text, float width, EllipsisAt where) {
    if (!font || Width(font, size, text) <= width)
        return text;
    const std::string ellipsis =
        const_cast<ImFont*>(font)->FindGlyphNoFallback(0x2026) ? "\xE2\x80\xA6" : "...";
    const std::vector<size_t> points = CutPoints(text);
    const size_t characters = points.size() - 1;
    // Keep `kept` characters: all from the start (End), or split between start and end (Middle).
    auto shortened = [&](size_t kept) {
        if (where == EllipsisAt::End)
            return text.substr(0, points[kept]) + ellipsis;
        const size_t tail = kept / 2, head = kept - tail;
        return text.substr(0, points[head]) + ellipsis + text.substr(points[characters - tail]);
    };
    // The width grows with the characters kept: the most that fit, by bisection.
    size_t low = 0, high = characters;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (Width(font, size, shortened(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return shortened(low);
}
