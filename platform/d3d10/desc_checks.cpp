// Descriptor rules, one per line. A refusal answers with the HRESULT the real platform gives
// and writes the broken rule to standard error.
#include "desc_checks.h"

#include "gl_formats.h"
#include "gl_texture.h"
#include "input_signature.h"
#include "layer_object.h"

#include <string>

// Leaves the enclosing function at the first broken rule, so later rules may rely on earlier ones
// (a null check comes before the first dereference). The function must define kCall, the API name
// given to Refuse. The do/while makes it one statement, which lets it stand in an if/else without
// braces.
#define REQUIRE(rule, hr, reason)                                                                            \
    do {                                                                                                     \
        if (!(rule))                                                                                         \
            return Refuse(hr, kCall, reason);                                                                \
    } while (0)

namespace d3d10layer {
namespace {

constexpr UINT kMaxTextureSide = 8192; // the platform's limit for 2D textures
constexpr UINT kMaxArraySize = 512;
constexpr UINT kAppendAligned = 0xFFFFFFFFu; // D3D10_APPEND_ALIGNED_ELEMENT
// The same bits as kAppendAligned but in another field: in a view's MipLevels they ask for every
// level from the first one on.
constexpr UINT kAllRemainingMips = 0xFFFFFFFFu;

bool ValidBlend(D3D10_BLEND b) {
    // The accepted values are not one run: 14 and 15 lie beyond the named range and are tested
    // singly, so the values between are refused.
    return (b >= D3D10_BLEND_ZERO && b <= D3D10_BLEND_SRC_ALPHA_SAT) || b == 14 || b == 15;
}
bool ValidBlendOp(D3D10_BLEND_OP op) {
    return op >= D3D10_BLEND_OP_ADD && op <= D3D10_BLEND_OP_MAX;
}
// Factors that multiply by a colour have no meaning in the alpha equation; CheckBlendState uses
// this to refuse them there.
bool ColourFactor(D3D10_BLEND b) {
    return b == D3D10_BLEND_SRC_COLOR || b == D3D10_BLEND_INV_SRC_COLOR || b == D3D10_BLEND_DEST_COLOR ||
           b == D3D10_BLEND_INV_DEST_COLOR;
}

} // namespace

UINT FullMipCount(UINT width, UINT height) {
    // Only the longer side counts, since the shorter one stays at 1 once it gets there. For 640 x
    // 480, 640 is halved nine times (320, 160, 80, 40, 20, 10, 5, 2, 1), which gives 10 levels.
    UINT side = width > height ? width : height;
    UINT count = 1;
    while (side > 1) {
        side >>= 1;
        ++count;
    }
    return count;
}

HRESULT CheckTexture2D(const D3D10_TEXTURE2D_DESC* desc, const D3D10_SUBRESOURCE_DATA* initialData,
                       D3D10_TEXTURE2D_DESC* resolved) {
    static const char kCall[] = "CreateTexture2D";
    REQUIRE(desc, E_INVALIDARG, "no descriptor");
    REQUIRE(desc->Width >= 1 && desc->Width <= kMaxTextureSide, E_INVALIDARG, "width outside 1..8192");
    REQUIRE(desc->Height >= 1 && desc->Height <= kMaxTextureSide, E_INVALIDARG, "height outside 1..8192");
    // MipLevels 0 passes this rule and is replaced by the full chain further down. The sides have
    // been checked by now, so the count is that of a real size.
    REQUIRE(desc->MipLevels <= FullMipCount(desc->Width, desc->Height), E_INVALIDARG,
            "more levels than the size allows");
    REQUIRE(desc->ArraySize >= 1 && desc->ArraySize <= kMaxArraySize, E_INVALIDARG,
            "array size outside 1..512");
    // TextureFormat gives null for a format it does not know. The pitch check below dereferences
    // its result and depends on this rule.
    REQUIRE(TextureFormat(desc->Format), E_INVALIDARG, "format not supported for textures by this layer");
    REQUIRE(desc->SampleDesc.Count == 1 && desc->SampleDesc.Quality == 0, E_INVALIDARG,
            "multisampled textures are not supported by this layer");
    // Dynamic and staging textures need Map, which this layer does not offer.
    REQUIRE(desc->Usage == D3D10_USAGE_DEFAULT || desc->Usage == D3D10_USAGE_IMMUTABLE, E_INVALIDARG,
            "only default and immutable usage are supported");
    REQUIRE(desc->Usage != D3D10_USAGE_IMMUTABLE || initialData, E_INVALIDARG,
            "an immutable texture needs initial data");
    const UINT bind = desc->BindFlags;
    constexpr UINT kSampled = D3D10_BIND_SHADER_RESOURCE, kTarget = D3D10_BIND_RENDER_TARGET;
    if (desc->Format == DXGI_FORMAT_D24_UNORM_S8_UINT)
        REQUIRE(bind == D3D10_BIND_DEPTH_STENCIL, E_INVALIDARG, "a depth format binds as a depth buffer only here");
    else
        REQUIRE(bind == kSampled || bind == kTarget || bind == (kSampled | kTarget), E_INVALIDARG,
                "textures bind as shader resources and render targets only here");
    // A target is drawn into whole: one level, one slice, its texels from draws and clears.
    if (bind & (kTarget | D3D10_BIND_DEPTH_STENCIL)) {
        // The descriptor is tested as given, before 0 is resolved: a target must ask for exactly
        // one level, and MipLevels 0 is refused even at 1 x 1.
        REQUIRE(desc->MipLevels == 1 && desc->ArraySize == 1, E_INVALIDARG,
                "render targets and depth buffers have one level and one slice here");
        REQUIRE(!initialData, E_INVALIDARG, "render targets and depth buffers start without data here");
    }
    REQUIRE(desc->CPUAccessFlags == 0, E_INVALIDARG, "CPU access needs dynamic or staging usage");
    // Generated mips and cube maps are not offered.
    REQUIRE(desc->MiscFlags == 0, E_INVALIDARG, "misc flags are not supported");
    *resolved = *desc;
    // The data loop needs this real count: with 0 left in place it would look at no entry at all.
    // *resolved is already filled when that loop refuses, so a caller must go by the HRESULT.
    if (resolved->MipLevels == 0)
        resolved->MipLevels = FullMipCount(desc->Width, desc->Height);
    if (initialData) {
        const GLFormat& format = *TextureFormat(desc->Format);
        for (UINT slice = 0; slice < resolved->ArraySize; ++slice) {
            for (UINT level = 0; level < resolved->MipLevels; ++level) {
                // Entries lie slice by slice, with all levels of a slice together. With 3 levels,
                // level 2 of slice 1 is entry 1 * 3 + 2 = 5. The array must hold ArraySize *
                // MipLevels entries; its length cannot be checked here.
                const D3D10_SUBRESOURCE_DATA& entry = initialData[slice * resolved->MipLevels + level];
                // A tall texture has more levels than its width can be halved. A 4 x 16 texture
                // has 5 levels, of widths 4, 2, 1, 1, 1; for the last two the shift gives 0 and 1
                // is used.
                const UINT levelWidth = desc->Width >> level ? desc->Width >> level : 1;
                REQUIRE(entry.pSysMem, E_INVALIDARG, "initial data entry without memory");
                // A longer pitch is allowed, for rows with padding. With 4 bytes per texel, level
                // 1 of a texture 256 wide needs at least 128 * 4 = 512.
                REQUIRE(entry.SysMemPitch >= levelWidth * format.bytesPerTexel, E_INVALIDARG,
                        "initial data row pitch shorter than a row of its level");
            }
        }
    }
    return S_OK;
}

HRESULT CheckShaderResourceView(ID3D10Resource* resource, const GLTexture2D* texture,
                                const D3D10_SHADER_RESOURCE_VIEW_DESC* desc,
                                D3D10_SHADER_RESOURCE_VIEW_DESC* resolved) {
    static const char kCall[] = "CreateShaderResourceView";
    // The resource is tested before the texture so that a null resource and a resource of the
    // wrong kind get different reasons.
    REQUIRE(resource, E_INVALIDARG, "no resource");
    // Buffer views would need texture buffers; the system views textures only.
    REQUIRE(texture, E_INVALIDARG, "only textures of this device can be viewed");
    const D3D10_TEXTURE2D_DESC& t = texture->desc();
    REQUIRE(t.BindFlags & D3D10_BIND_SHADER_RESOURCE, E_INVALIDARG, "texture not bound as shader resource");
    // The one view this layer can make of the texture: all levels, all slices. A null descriptor
    // gets it directly; any other descriptor is compared with it and, if accepted, replaced by it.
    D3D10_SHADER_RESOURCE_VIEW_DESC whole{};
    whole.Format = t.Format;
    if (t.ArraySize > 1) {
        whole.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2DARRAY;
        // In order: first level, level count, first slice, slice count.
        whole.Texture2DArray = {0, t.MipLevels, 0, t.ArraySize};
    } else {
        whole.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
        whole.Texture2D = {0, t.MipLevels};
    }
    if (!desc) {
        *resolved = whole;
        return S_OK;
    }
    // DXGI_FORMAT_UNKNOWN stands for the texture's own format; *resolved carries the real one.
    REQUIRE(desc->Format == t.Format || desc->Format == DXGI_FORMAT_UNKNOWN, E_INVALIDARG,
            "view format differs from the texture's");
    // GL 3.3 has no texture views (GL 4.3), so a view can only be the texture's own object:
    // its dimension must be the texture's and it must cover every level and every slice.
    REQUIRE(desc->ViewDimension == whole.ViewDimension, E_INVALIDARG,
            "view dimension must match the texture (2D for one slice, 2D array for more)");
    if (desc->ViewDimension == D3D10_SRV_DIMENSION_TEXTURE2D) {
        REQUIRE(desc->Texture2D.MostDetailedMip == 0, E_INVALIDARG, "a view must start at level 0 here");
        REQUIRE(desc->Texture2D.MipLevels == t.MipLevels || desc->Texture2D.MipLevels == kAllRemainingMips,
                E_INVALIDARG, "a view must cover all levels here");
    } else {
        REQUIRE(desc->Texture2DArray.MostDetailedMip == 0, E_INVALIDARG, "a view must start at level 0 here");
        REQUIRE(desc->Texture2DArray.MipLevels == t.MipLevels ||
                    desc->Texture2DArray.MipLevels == kAllRemainingMips,
                E_INVALIDARG, "a view must cover all levels here");
        REQUIRE(desc->Texture2DArray.FirstArraySlice == 0, E_INVALIDARG, "a view must start at slice 0 here");
        // Unlike the level count, the slice count has no value for "all the rest": it must be the
        // exact number.
        REQUIRE(desc->Texture2DArray.ArraySize == t.ArraySize, E_INVALIDARG,
                "a view must cover all slices here");
    }
    *resolved = whole;
    return S_OK;
}

HRESULT CheckBuffer(const D3D10_BUFFER_DESC* desc, const D3D10_SUBRESOURCE_DATA* initialData) {
    static const char kCall[] = "CreateBuffer";
    REQUIRE(desc, E_INVALIDARG, "no descriptor");
    REQUIRE(desc->ByteWidth > 0, E_INVALIDARG, "zero bytes");
    REQUIRE(desc->Usage == D3D10_USAGE_DEFAULT || desc->Usage == D3D10_USAGE_IMMUTABLE, E_INVALIDARG,
            "only default and immutable usage are supported");
    REQUIRE(desc->Usage != D3D10_USAGE_IMMUTABLE || initialData, E_INVALIDARG,
            "an immutable buffer needs initial data");
    // Needs a rule of its own, because zero has no forbidden bit and would pass the mask test that
    // follows.
    REQUIRE(desc->BindFlags != 0, E_INVALIDARG, "no bind flags");
    // Constant buffers are the effect's business; stream output is not offered.
    REQUIRE((desc->BindFlags & ~UINT(D3D10_BIND_VERTEX_BUFFER | D3D10_BIND_INDEX_BUFFER)) == 0, E_INVALIDARG,
            "buffers bind as vertex or index buffers only here");
    REQUIRE(desc->CPUAccessFlags == 0, E_INVALIDARG, "CPU access needs dynamic or staging usage");
    REQUIRE(desc->MiscFlags == 0, E_INVALIDARG, "misc flags are not supported");
    // Data is optional for default usage, but a descriptor that is given must point at memory.
    REQUIRE(!initialData || initialData->pSysMem, E_INVALIDARG, "initial data without memory");
    return S_OK;
}

HRESULT CheckInputLayout(const D3D10_INPUT_ELEMENT_DESC* elements, UINT count, const void* signature,
                         SIZE_T signatureSize, std::vector<VertexAttribute>* attributes) {
    static const char kCall[] = "CreateInputLayout";
    REQUIRE(elements, E_INVALIDARG, "no elements");
    REQUIRE(count >= 1 && count <= kInputSlots, E_INVALIDARG, "element count outside 1..16");
    // The inputs that the pass's vertex stage reads. Decoding them first refuses a foreign
    // signature before *attributes is touched.
    std::vector<SignatureElement> wanted;
    REQUIRE(DecodeSignature(signature, signatureSize, &wanted), E_INVALIDARG,
            "not an input signature of a pass of this layer");
    attributes->clear();
    // For each slot, the byte just past the element last placed there. Slots count separately, so
    // elements of different slots may be interleaved in the list.
    UINT nextOffset[kInputSlots] = {};
    for (UINT i = 0; i < count; ++i) {
        const D3D10_INPUT_ELEMENT_DESC& e = elements[i];
        REQUIRE(e.SemanticName && e.SemanticName[0], E_INVALIDARG, "element without semantic");
        const int location = SemanticLocation(e.SemanticName, e.SemanticIndex);
        REQUIRE(location >= 0, E_INVALIDARG, "semantic without a fixed location in this layer");
        VertexAttribute a{};
        UINT bytes = 0;
        REQUIRE(VertexFormat(e.Format, &a.components, &a.type, &a.normalized, &bytes), E_INVALIDARG,
                "vertex format not supported");
        // This must come before nextOffset is indexed with the slot.
        REQUIRE(e.InputSlot < kInputSlots, E_INVALIDARG, "input slot outside 0..15");
        REQUIRE(e.InputSlotClass == D3D10_INPUT_PER_VERTEX_DATA ||
                    e.InputSlotClass == D3D10_INPUT_PER_INSTANCE_DATA,
                E_INVALIDARG, "unknown input classification");
        REQUIRE(e.InputSlotClass == D3D10_INPUT_PER_INSTANCE_DATA || e.InstanceDataStepRate == 0,
                E_INVALIDARG, "per-vertex data with a step rate");
        // An appended element starts where the previous one of its slot ended. After a three-float
        // element at 0, an appended two-float element gets offset 12 and the next one 20. An
        // explicit offset moves the mark too, backwards as well as forwards.
        const UINT offset =
            e.AlignedByteOffset == kAppendAligned ? nextOffset[e.InputSlot] : e.AlignedByteOffset;
        REQUIRE(offset % 4 == 0, E_INVALIDARG, "element offset not a multiple of 4");
        // Locations are compared, not names, because two elements at one location would feed the
        // same shader input.
        for (const VertexAttribute& other : *attributes)
            REQUIRE(other.location != GLuint(location), E_INVALIDARG, "semantic given twice");
        a.location = GLuint(location);
        a.slot = e.InputSlot;
        a.offset = offset;
        // A per-instance step rate of 3 becomes divisor 3: GL moves to the next element after
        // every three instances. Per-vertex data has divisor 0.
        a.divisor = e.InputSlotClass == D3D10_INPUT_PER_INSTANCE_DATA ? e.InstanceDataStepRate : 0;
        nextOffset[e.InputSlot] = offset + bytes;
        attributes->push_back(a);
    }
    // Every input the vertex stage reads must be fed; extra elements are allowed.
    for (const SignatureElement& s : wanted) {
        const int location = SemanticLocation(s.semantic, s.index);
        bool fed = false;
        for (const VertexAttribute& a : *attributes)
            fed = fed || a.location == GLuint(location);
        // Signature and layout are matched by location alone. Their order, slots and formats may
        // differ.
        REQUIRE(fed, E_INVALIDARG, "the layout does not feed every input of the signature");
    }
    return S_OK;
}

HRESULT CheckBlendState(const D3D10_BLEND_DESC* desc) {
    static const char kCall[] = "CreateBlendState";
    REQUIRE(desc, E_INVALIDARG, "no descriptor");
    bool blending = false;
    // Write masks are checked for all eight targets, blending or not. The factors and operations
    // are one set shared by the targets, so a single enabled target is enough to have them
    // checked.
    for (int i = 0; i < 8; ++i) {
        REQUIRE(desc->RenderTargetWriteMask[i] <= D3D10_COLOR_WRITE_ENABLE_ALL, E_INVALIDARG,
                "write mask above 0x0F");
        blending = blending || desc->BlendEnable[i];
    }
    // The factors matter only where blending is on; the platform takes an all-zero
    // descriptor with blending off.
    if (blending) {
        REQUIRE(ValidBlend(desc->SrcBlend) && ValidBlend(desc->DestBlend), E_INVALIDARG,
                "unknown colour factor");
        REQUIRE(ValidBlend(desc->SrcBlendAlpha) && ValidBlend(desc->DestBlendAlpha), E_INVALIDARG,
                "unknown alpha factor");
        // SRC_COLOR, for example, passes as SrcBlend but is refused as SrcBlendAlpha.
        REQUIRE(!ColourFactor(desc->SrcBlendAlpha) && !ColourFactor(desc->DestBlendAlpha), E_INVALIDARG,
                "alpha factor names a colour");
        REQUIRE(ValidBlendOp(desc->BlendOp) && ValidBlendOp(desc->BlendOpAlpha), E_INVALIDARG,
                "unknown blend operation");
    }
    return S_OK;
}

} // namespace d3d10layer
