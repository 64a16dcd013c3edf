// Typed image loading: load a file and insist on one concrete image class.
#pragma once

#include "image.h"

#include <cstdio>
#include <cstdlib>

template <typename T> T* loadImage(const char* fileName) {
    Image* image = Image::load(fileName);
    if (T* typed = dynamic_cast<T*>(image))
        return typed;
    delete image;
    std::fprintf(stderr, "loadImage<> - Image format mismatch! (%s)", fileName);
    std::exit(-1);
}
