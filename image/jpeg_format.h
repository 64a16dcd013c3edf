// The JPEG image-format plug-in (reading only), registered under "jpg" and "jpeg".
#pragma once

#include "format_registry.h"
#include "jpeg_decode.h"

#include <cstdint>
#include <string>

class ImageFormat_JPEG : public ImageFormat_plugin {
  public:
    // One instance per extension it answers to.
    explicit ImageFormat_JPEG(const char* extension);
    void save(const char* fileName, Image* image) override;
    // Every file decodes to an Image_generic<unsigned char,3>: grey, colour and CMYK files alike,
    // turned upright by their EXIF orientation.
    Image* load(const char* fileName) override;
    const char* getExtension() override { return m_extension; }
    Image* tryLoad(const char* fileName, std::string* message) override;
    ~ImageFormat_JPEG() override = default;

    // Largest image the loader decodes, in RGB bytes, as for PNG.
    static constexpr uint64_t kMaxDecodedBytes = kMaxJpegDecodedBytes;
    // A progressive file may hold any number of scans, each a pass over the whole image; more
    // than this many is a hostile file, not a picture.
    static constexpr int kMaxScans = 500;

  private:
    const char* m_extension;
};
