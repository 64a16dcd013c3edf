// Fitting text into a width: what is cut from a line is marked with an ellipsis, so that no
// control shows a text cut off at its edge without saying so; a longer text wraps into lines.
#pragma once

#include <string>
#include <vector>

struct ImFont;

enum class EllipsisAt {
    End,    // "Stochastic (by ex…": the start of a name reads on
    Middle, // "rock-from-t…face.jpg": a file name keeps its end
};

// The text (UTF-8) when it fits into `width` pixels, else the most of it that fits with "…" (or
// "..." for a font without that glyph) where it was cut. Never cuts inside a UTF-8 sequence.
std::string FitText(const ImFont* font, float size, const std::string& text, float width,
                    EllipsisAt where = EllipsisAt::End);

enum class LongWords {
    // A word wider than a line (a path in a library's text) is broken after its '/' separators,
    // so that no name is cut inside; a name still wider than a line is shortened in its middle.
    Break,
    Shorten, // it is shortened with an ellipsis in its middle (a file name that must read as one word)
};

// The lines of the text (UTF-8) at `width` pixels: each '\n' starts a paragraph, which wraps at
// spaces. Without a font, the paragraphs as they are.
std::vector<std::string> WrapText(const ImFont* font, float size, const std::string& text, float width,
                                  LongWords rule);
