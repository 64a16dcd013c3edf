// The image format registry: plug-ins chosen by file-name extension.
#pragma once

#include <map>
#include <string>

class Image;

class ImageFormat_plugin {
  public:
    virtual void save(const char* fileName, Image* image) = 0;
    // Reads the file into a new heap image owned by the caller; never returns without one.
    virtual Image* load(const char* fileName) = 0;
    // The handled extension, lower case, without the dot.
    virtual const char* getExtension() = 0;
    virtual ~ImageFormat_plugin() = default;

    // Reads like load, but where load would end the process this returns null and hands back
    // the message load would have printed. For files the user hands over while the program
    // runs; the default ends the process like load.
    virtual Image* tryLoad(const char* fileName, std::string* message);
};

class ImageFormatManager {
  public:
    // The one registry of the process, made on first use and never destroyed, so plug-ins
    // may register from static constructors in any order.
    static ImageFormatManager* getInstance();

    // The first plug-in registered for an extension keeps it.
    void registerPlugin(ImageFormat_plugin* plugin);
    // Ends the process when no plug-in handles the extension.
    ImageFormat_plugin* getPlugin(const char* extension);
    // Null, with getPlugin's message in *message, when no plug-in handles the extension.
    ImageFormat_plugin* findPlugin(const char* extension, std::string* message);

  private:
    ImageFormatManager() = default;
    std::map<std::string, ImageFormat_plugin*> m_plugins;
};
