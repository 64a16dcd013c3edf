// Fitting text into a width: a line shortened with an ellipsis, a text wrapped into lines.
#include "text_fit.h"

#include <imgui.h>

#include <algorithm>

namespace {

float Width(const ImFont* font, float size, const std::string& text) {
    return const_cast<ImFont*>(font)->CalcTextSizeA(size, 1e9f, 0.0f, text.c_str()).x;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offsets where a cut may fall: the start of each UTF-8 sequence, and the end.
std::vector<size_t> CutPoints(const std::string& text) {
    std::vector<size_t> points;
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsContinuationByte(text[i]))
            points.push_back(i);
    points.push_back(text.size());
    return points;
}

// The word cut after each '/': "/tmp/", "pictures/", "rock.jpg".
std::vector<std::string> PathPieces(const std::string& word) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t slash = word.find('/'); slash != std::string::npos; slash = word.find('/', slash + 1)) {
        pieces.push_back(word.substr(start, slash + 1 - start));
        start = slash + 1;
    }
    if (start < word.size())
        pieces.push_back(word.substr(start));
    return pieces;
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

std::vector<std::string> WrapText(const ImFont* font, float size, const std::string& text, float width,
                                  LongWords rule) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        start = end + 1;
        if (!font) {
            lines.push_back(paragraph);
            continue;
        }
        std::string line;
        size_t at = 0;
        while (at < paragraph.size()) {
            const size_t space = std::min(paragraph.find(' ', at), paragraph.size());
            std::string word = paragraph.substr(at, space - at);
            at = space + 1;
            const std::string joined = line.empty() ? word : line + " " + word;
            if (Width(font, size, joined) <= width) {
                line = joined;
                continue;
            }
            if (rule == LongWords::Break && Width(font, size, word) > width) {
                // A path: broken after its separators, so that every folder's name stays whole,
                // its first folders still on this line where they fit.
                std::string current = line, glue = line.empty() ? "" : " ";
                for (const std::string& piece : PathPieces(word)) {
                    if (Width(font, size, current + glue + piece) <= width) {
                        current += glue + piece;
                    } else {
                        if (!current.empty())
                            lines.push_back(current);
                        current = FitText(font, size, piece, width, EllipsisAt::Middle);
                    }
                    glue.clear();
                }
                line = current;
                continue;
            }
            if (!line.empty())
                lines.push_back(line);
            line = Width(font, size, word) <= width ? word : FitText(font, size, word, width, EllipsisAt::Middle);
        }
        lines.push_back(line);
    }
    return lines;
}
