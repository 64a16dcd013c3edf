// Font file look-up through fontconfig's pattern matching.
#include "font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

// Win32 weights (100..900) onto fontconfig's scale.
int fontconfigWeight(int weight) {
    // Zero, the Win32 "don't care" weight, and negative values become regular here; otherwise they
    // would land in the extra-light band below.
    if (weight <= 0)
        return FC_WEIGHT_REGULAR;
    // Each limit lies halfway between two hundreds, so a weight goes to the nearest one: 400 is
    // under 450 and gives regular, 700 is under 750 and gives bold. 100 and 200 share extra-light.
    if (weight < 250)
        return FC_WEIGHT_EXTRALIGHT;
    if (weight < 350)
        return FC_WEIGHT_LIGHT;
    if (weight < 450)
        return FC_WEIGHT_REGULAR;
    if (weight < 550)
        return FC_WEIGHT_MEDIUM;
    if (weight < 650)
        return FC_WEIGHT_DEMIBOLD;
    if (weight < 750)
        return FC_WEIGHT_BOLD;
    if (weight < 850)
        return FC_WEIGHT_EXTRABOLD;
    return FC_WEIGHT_BLACK;
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

} // namespace

std::string FindFontFile(const std::string& faceName, int weight, bool italic) {
    if (!FcInit())
        return {};
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, fontconfigWeight(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only outline fonts can be rasterised at any height.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Both substitutions must precede FcFontMatch: the first applies the configuration's rules,
    // such as family aliases, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return {};
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return {};
    // The string belongs to the match pattern; building the std::string copies it before the
    // pattern is destroyed on return.
    return reinterpret_cast<const char*>(file);
}
