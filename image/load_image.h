// Typed image loading: load a file and insist on one concrete image class.
#pragma once

#include "image.h"
#include "image_failure.h"

#include <cstdlib>

template <typename T> T* loadImage(const char* fileName) {
    Image* image = Image::load(fileName);
    if (T* typed = dynamic_cast<T*>(image))
        return typed;
    delete image;
    ReportImageFailure("loadImage<> - Image format mismatch! (%s)", fileName);
    std::exit(-1);
}
