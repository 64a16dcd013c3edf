// Pictures through the image library.
#include "image_picture.h"

#include "image.h"

#include <memory>
#include <utility>

bool LoadPictureThroughImageLibrary(const std::string& path, RgbPicture* out, std::string* error) {
    const std::unique_ptr<Image> image(Image::tryLoad(path.c_str(), error));
    if (!image)
        return false;
    const size_t channels = image->getNumComponents();
    if (channels < 1 || channels > 4) {
        *error = path + ": has " + std::to_string(channels) + " channels; a picture has 1 to 4";
        return false;
    }
    out->width = image->getWidth();
    out->height = image->getHeight();
    out->rgb.resize(size_t(out->width) * out->height * 3);
    const unsigned char* pixels = image->getData();
    for (size_t i = 0, n = size_t(out->width) * out->height; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            out->rgb[3 * i + c] = pixels[i * channels + (channels < 3 ? 0 : c)];
    return true;
}

bool ReadPngPicture(const std::string& path, RgbPicture* out, std::string* error, PngHeader* header) {
    PngPicture png;
    if (!ReadPng(path, PngConversion::ToRgb8, &png, error))
        return false;
    if (header)
        *header = png.header;
    out->width = png.width;
    out->height = png.height;
    out->rgb = std::move(png.rgb);
    return true;
}
