// The RGB-to-RGBA conversion of the image containers.
#include "image.h"

template <> Image_generic<unsigned char, 4>* Image_generic<unsigned char, 3>::convertToRGBA() const {
    auto* rgba = new Image_generic<unsigned char, 4>(m_width, m_height);
    unsigned char* dst = rgba->getData();
    const size_t pixels = size_t(m_width) * m_height;
    // Channel 3 keeps the zero from construction: converted images have alpha 0, not 255.
    for (size_t i = 0; i < pixels; ++i) {
        dst[4 * i + 0] = m_pixels[3 * i + 0];
        dst[4 * i + 1] = m_pixels[3 * i + 1];
        dst[4 * i + 2] = m_pixels[3 * i + 2];
    }
    return rgba;
}
