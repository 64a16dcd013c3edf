// In-memory rasters: the abstract Image and its one class template Image_generic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>

// One raster behind an abstract interface. Storage is one contiguous, row-major block
// (row 0 is the file's first row), channels interleaved, rows without gaps.
class Image {
  public:
    virtual ~Image() = default;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    virtual int getNumComponents() const = 0;
    virtual unsigned char* getData() = 0;
    virtual unsigned char* getRawData() = 0;

    // Loads an image file through the format registry; never returns without an image.
    static Image* load(const char* fileName);
    // As load, but a file that load would end the process for gives null and the message.
    static Image* tryLoad(const char* fileName, std::string* message);

  protected:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

template <typename T, int N> class Image_generic : public Image {
    static_assert(std::is_trivial<T>::value, "the storage is calloc'd and never constructed");

  public:
    // Allocates width x height pixels, every byte zero. calloc: a large picture's pages come from
    // the system already zero and take memory only as its rows are written, so a file that
    // declares a huge size and then ends costs what it delivered, not the size it declared.
    Image_generic(uint32_t width, uint32_t height)
        : m_pixels(allocateZeroed(size_t(width) * height * N)), m_width(width), m_height(height) {}
    ~Image_generic() override { std::free(m_pixels); }

    uint32_t getWidth() const override { return m_width; }
    uint32_t getHeight() const override { return m_height; }
    int getNumComponents() const override { return N; }
    unsigned char* getData() override { return reinterpret_cast<unsigned char*>(m_pixels); }
    unsigned char* getRawData() override { return reinterpret_cast<unsigned char*>(m_pixels); }

    // Only for 8-bit RGB: a new RGBA image of the same size whose fourth channel is 0.
    Image_generic<unsigned char, 4>* convertToRGBA() const;

  private:
    static T* allocateZeroed(size_t values) {
        void* pixels = std::calloc(values ? values : 1, sizeof(T));
        if (pixels == nullptr)
            throw std::bad_alloc(); // as new[] would: a failed allocation is not caught here
        return static_cast<T*>(pixels);
    }

    T* m_pixels;
    uint32_t m_width;
    uint32_t m_height;
};

using ImageRGB = Image_generic<unsigned char, 3>;
using ImageRGBA = Image_generic<unsigned char, 4>;

template <> Image_generic<unsigned char, 4>* Image_generic<unsigned char, 3>::convertToRGBA() const;
