// Fitting a line of text into a width: what is cut is marked with an ellipsis, so that no control
// shows a text cut off at its edge without saying so.
#pragma once

#include <string>

struct ImFont;

enum class EllipsisAt {
    End,    // "Stochastic (by ex…": the start of a name reads on
    Middle, // "rock-from-t…face.jpg": a file name keeps its end
};

// The text (UTF-8) when it fits into `width` pixels, else the most of it that fits with "…" (or
// "..." for a font without that glyph) where it was cut. Never cuts inside a UTF-8 sequence.
std::string FitText(const ImFont* font, float size, const std::string& text, float width,
                    EllipsisAt where = EllipsisAt::End);
