// Typed image loading: load a file and insist on one concrete image class.
#pragma once

#include "image.h"
#include "image_failure.h"

#include <cstdlib>
#include <string>

template <typename T> T* loadImage(const char* fileName) {
    Image* image = Image::load(fileName);
    if (T* typed = dynamic_cast<T*>(image))
        return typed;
    delete image;
    ReportImageFailure("loadImage<> - Image format mismatch! (%s)", fileName);
    std::exit(-1);
}

// As loadImage, but null with the message where loadImage would end the process.
template <typename T> T* tryLoadImage(const char* fileName, std::string* message) {
    Image* image = Image::tryLoad(fileName, message);
    if (image == nullptr)
        return nullptr;
    if (T* typed = dynamic_cast<T*>(image))
        return typed;
    delete image;
    *message = std::string("loadImage<> - Image format mismatch! (") + fileName + ")";
    return nullptr;
}
