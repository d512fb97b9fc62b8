/*
 * Loads image files by path. Split separates the folder, name and extension, probing for an
 * extension when the path has none. WithDecoder builds the matching decoder on the stack for a
 * single call. LoadImageFile decodes into a buffer and may then overlay alpha from a mask file
 * found beside it. LoadImageInto decodes straight into any target unless a mask may exist, in
 * which case it goes through a buffer.
 */
#include "graphics/ImageLoader.h"

#include <cwctype>
#include <string>

#include "graphics/JPEGDecoder.h"
#include "graphics/PNGDecoder.h"
#include "graphics/StandardDecoder.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"

namespace vorn::misc::imagelib {

namespace {

const wchar_t* const kProbedExtensions[] = {L".png", L".jpg", L".gif", L".tga"};

// folder keeps its closing separator, so folder + name + extension is the file.
struct ImagePath {
    std::wstring folder, name, extension;

    std::wstring File() const { return folder + name + extension; }
};

ImagePath Split(const std::wstring& path)
{
    ImagePath parts;
    // Both separators count, and the dot is searched only in the last component. For example,
    // "gfx.v1/hero" gives folder "gfx.v1/", name "hero" and no extension.
    const size_t slash = path.find_last_of(L"\\/");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    parts.folder = path.substr(0, nameStart);
    const std::wstring last = path.substr(nameStart);
    const size_t dot = last.rfind(L'.');
    parts.name = dot == std::wstring::npos ? last : last.substr(0, dot);
    parts.extension = dot == std::wstring::npos ? std::wstring() : last.substr(dot);
    // The probe takes the first existing file in the order of kProbedExtensions. If none exists,
    // the extension stays empty and WithDecoder then fails.
    if (parts.extension.empty()) {
        for (const wchar_t* extension : kProbedExtensions) {
            if (platform::PathExists(platform::NativePath(parts.folder + parts.name + extension))) {
                parts.extension = extension;
                break;
            }
        }
    }
    return parts;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// Calls use(decoder) with the decoder of the extension; false for any other extension.
template <class Use>
bool WithDecoder(const std::wstring& extension, Use use)
{
    // Lowering makes the choice case-blind, so ".PNG" and ".Jpg" select their decoders.
    const std::wstring lower = Lower(extension);
    if (lower == L".png") {
        CPNGDecoder decoder;
        return use(decoder);
    }
    if (lower == L".jpg") {
        CJPEGDecoder decoder;
        return use(decoder);
    }
    if (lower == L".gif" || lower == L".tga") {
        CStandardDecoder decoder;
        return use(decoder);
    }
    return false;
}

// Whether the folder holds an entry named name plus a probed extension,
// ignoring case. One listing of the folder stands for the four lookups of a
// probe that would each list it on a miss, and most pictures have no mask.
bool MayHoldImage(const std::wstring& folder, const std::wstring& name)
{
    // Only entries named name + ".*" are listed, and each one is checked against name plus every
    // probed extension.
    for (const platform::DirectoryEntry& entry : platform::ListFolder(platform::WideToUtf8(folder + name) + ".*")) {
        const std::wstring entryName = platform::Utf8ToWide(entry.name);
        for (const wchar_t* extension : kProbedExtensions)
            if (platform::WildcardMatch(name + extension, entryName)) return true;
    }
    return false;
}

bool MayHaveMask(const ImagePath& parts)
{
    return MayHoldImage(parts.folder, L"_" + parts.name) || MayHoldImage(parts.folder, parts.name + L"_");
}

void ApplyMask(ImageBuffer& image, const ImageBuffer& mask)
{
    const size_t count = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
    // The low 24 bits of the image keep its colour, and the mask word shifted left by 24 leaves
    // only its low (blue) byte as alpha. For example, image 0xFF112233 with mask 0xFF000080 gives
    // 0x80112233. Both buffers must hold Width x Height pixels.
    for (size_t i = 0; i < count; ++i) image.Pixels[i] = (image.Pixels[i] & 0x00FFFFFFu) | (mask.Pixels[i] << 24);
}

}  // namespace

bool LoadImageFile(const std::wstring& path, ImageBuffer& image, bool alphaMask)
{
    // A buffer that already holds pixels lends its block to the decoder.
    image.Empty();
    const ImagePath parts = Split(path);
    const std::wstring file = parts.File();
    // A failed decode clears the buffer, so false always leaves it 0 x 0 without pixels.
    if (!WithDecoder(parts.extension, [&](CImageDecoder& decoder) { return decoder.DecodeFromFile(file, image); })) {
        image.Clear();
        return false;
    }
    if (!alphaMask) return true;

    ImageBuffer mask;
    const std::wstring before = L"_" + parts.name, after = parts.name + L"_";
    // The mask "_" + name is tried first, then name + "_". A mask is loaded without a mask of its
    // own. A missing or undecodable mask leaves the picture as decoded and still succeeds.
    if (!(MayHoldImage(parts.folder, before) && LoadImageFile(parts.folder + before, mask, false)) &&
        !(MayHoldImage(parts.folder, after) && LoadImageFile(parts.folder + after, mask, false)))
        return true;
    // A mask of another size is ignored.
    if (mask.Width == image.Width && mask.Height == image.Height) ApplyMask(image, mask);
    return true;
}

bool LoadImageInto(const std::wstring& path, CRowTarget& target)
{
    const ImagePath parts = Split(path);
    // Alpha can only be combined after the whole picture is decoded, so a possible mask sends it
    // through a buffer. The listing check keeps most pictures on the direct path.
    if (MayHaveMask(parts)) {
        ImageBuffer image;
        return LoadImageFile(path, image, true) && image.CopyTo(target);
    }
    const std::wstring file = parts.File();
    return WithDecoder(parts.extension, [&](CImageDecoder& decoder) { return decoder.DecodeFromFile(file, target); });
}

bool GetImageSize(const std::wstring& path, int& width, int& height)
{
    const ImagePath parts = Split(path);
    const std::wstring file = parts.File();
    // The decoder's own size routine decides which formats can answer without a full decode.
    return WithDecoder(parts.extension,
                       [&](CImageDecoder& decoder) { return decoder.GetSizeFromFile(file, width, height); });
}

}  // namespace vorn::misc::imagelib
