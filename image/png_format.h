// The PNG image-format plug-in (reading only), registered under "png".
#pragma once

#include "format_registry.h"

#include <cstdint>
#include <string>

class ImageFormat_PNG : public ImageFormat_plugin {
  public:
    ImageFormat_PNG();
    void save(const char* fileName, Image* image) override;
    Image* load(const char* fileName) override;
    const char* getExtension() override { return "png"; }
    Image* tryLoad(const char* fileName, std::string* message) override;
    ~ImageFormat_PNG() override = default;

    // Largest decode buffer the loader allocates: a header that declares more ends the load
    // with a message instead of an allocation failure.
    static constexpr uint64_t kMaxDecodedBytes = uint64_t(1) << 30;
};
