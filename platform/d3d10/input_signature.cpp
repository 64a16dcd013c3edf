// Vertex input signatures and the semantic to location table.
#include "input_signature.h"

#include "file_names.h"

#include <cctype>
#include <cstring>

namespace d3d10layer {
namespace {

// Turns the vertex inputs of a pass into a self-describing byte block and back, and maps each
// semantic to a fixed attribute number. The block is the four magic bytes, an element count, then
// index, components, name length and name for each element, with integers in little-endian order.
// EncodeSignature and DecodeSignature must change together, since nothing but the magic identifies
// the layout.
constexpr char kMagic[4] = {'T', 'S', 'I', 'G'};
constexpr UINT kMaxElements = 16;
constexpr UINT kMaxSemanticLength = 64;

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}

// Advances p only on success, so successive calls walk the block and a short one stops them.
bool GetU32(const uint8_t*& p, const uint8_t* end, uint32_t* v) {
    if (end - p < 4)
        return false;
    *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return true;
}

} // namespace

int SemanticLocation(const std::string& semantic, UINT index) {
    const std::string name = AsciiUpper(semantic);
    if (name == "POSITION" && index == 0)
        return 0;
    if (name == "TEXCOORD" && index < 8)
        return 1 + int(index);
    if (name == "NORMAL" && index == 0)
        return 9;
    if (name == "COLOR" && index < 2)
        return 10 + int(index);
    if (name == "TANGENT" && index == 0)
        return 12;
    if (name == "BINORMAL" && index == 0)
        return 13;
    return -1;
}

void SplitSemantic(const std::string& text, std::string* name, UINT* index) {
    // Walks back over trailing digits only. One to three digits become the index; none, or four
    // and more, give 0, so stoul sees only short numbers.
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
        --digits;
    *name = AsciiUpper(text.substr(0, digits));
    *index = digits < text.size() && text.size() - digits < 4 ? UINT(std::stoul(text.substr(digits))) : 0;
}

// One POSITION element takes 28 bytes: 8 of header, 12 of integers and 8 of name.
std::vector<uint8_t> EncodeSignature(const std::vector<SignatureElement>& elements) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutU32(&out, uint32_t(elements.size()));
    for (const SignatureElement& e : elements) {
        PutU32(&out, e.index);
        PutU32(&out, e.components);
        PutU32(&out, uint32_t(e.semantic.size()));
        out.insert(out.end(), e.semantic.begin(), e.semantic.end());
    }
    return out;
}

// After a false return the elements may be partly filled and must not be used.
bool DecodeSignature(const void* bytes, SIZE_T size, std::vector<SignatureElement>* elements) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const uint8_t* end = p + size;
    if (!bytes || size < 8 || std::memcmp(p, kMagic, 4) != 0)
        return false;
    p += 4;
    uint32_t count = 0;
    if (!GetU32(p, end, &count) || count > kMaxElements)
        return false;
    elements->clear();
    for (uint32_t i = 0; i < count; ++i) {
        SignatureElement e;
        uint32_t length = 0;
        if (!GetU32(p, end, &e.index) || !GetU32(p, end, &e.components) || !GetU32(p, end, &length))
            return false;
        if (length == 0 || length > kMaxSemanticLength || uint32_t(end - p) < length)
            return false;
        e.semantic.assign(reinterpret_cast<const char*>(p), length);
        p += length;
        elements->push_back(e);
    }
    // Leftover bytes also mean failure.
    return p == end;
}

} // namespace d3d10layer
