// Decoding the demo's 1024 x 768 painted landscape, encoded here as an RGBA
// PNG and a quality-90 JPEG: our decoders against the libraries underneath
// them used directly (the floor: libpng's png_read_image with the same
// transformations, libjpeg's jpeg_read_scanlines into RGB rows), SDL_image
// and stb_image. Every case gets the whole file in memory and delivers a
// fresh picture per run. The ratios against the targets are printed last.
//
// The engine's own path is measured too: the resource manager's LoadSurface
// reads the file, decodes it and writes it into a fresh device surface of a
// headless renderer, against the decode floor.
//
// Timed in rounds by the process's processor time (a worker thread of the
// engine's path counts too): each round runs every case, in a shuffled order,
// for about 100 ms of decodes one after another, as a program loading its
// pictures makes them, and each ratio is the median of the rounds' ratios, so
// that a case and the one it is held against are a fraction of a second apart
// and a spell in which the machine runs slower falls on both.
#include <benchmark/benchmark.h>

#include <SDL_image.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

#include "bench/BenchSupport.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "graphics/JPEGDecoder.h"
#include "graphics/PNGDecoder.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/system/Text.h"
#include "tools/vorn-paint/ImageEncoding.h"
#include "tools/vorn-paint/LandscapePainter.h"

namespace {

const int kWidth = vorn::bench::Size(1024, 256), kHeight = vorn::bench::Size(768, 192);

struct Files {
    std::vector<uint8_t> png, jpeg;
};

const Files& TheFiles()
{
    static const Files files = [] {
        const platform::gfx::Image picture = vorn::paint::PaintLandscape(kWidth, kHeight);
        return Files{vorn::paint::EncodePng(picture, true), vorn::paint::EncodeJpeg(picture, 90)};
    }();
    return files;
}

// --- libpng directly ---

struct PngSource {
    const uint8_t* data;
    size_t size, position;
};

void PngRead(png_structp png, png_bytep target, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->position < count) png_error(png, "Read Error");
    std::memcpy(target, source->data + source->position, count);
    source->position += count;
}

bool PngReadImage(png_structp png, png_infop info, PngSource* source, std::unique_ptr<uint32_t[]>* pixels,
                  std::vector<png_bytep>* rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, source, PngRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    pixels->reset(new uint32_t[size_t(w) * h]);
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = reinterpret_cast<png_bytep>(pixels->get() + size_t(y) * w);
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

bool PngFloor()
{
    const std::vector<uint8_t>& file = TheFiles().png;
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource source{file.data(), file.size(), 0};
    std::unique_ptr<uint32_t[]> pixels;
    const bool read = PngReadImage(png, info, &source, &pixels, &rows);
    benchmark::DoNotOptimize(pixels.get());
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

// --- libjpeg directly ---

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

bool JpegReadImage(jpeg_decompress_struct* cinfo, JpegErrors* errors, const std::vector<uint8_t>* file,
                   std::unique_ptr<uint8_t[]>* pixels)
{
    cinfo->err = jpeg_std_error(&errors->base);
    errors->base.error_exit = JpegErrorExit;
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, file->data(), file->size());
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    const size_t stride = size_t(cinfo->output_width) * 3;
    pixels->reset(new uint8_t[stride * cinfo->output_height]);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels->get() + stride * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

bool JpegFloor()
{
    const std::vector<uint8_t>& file = TheFiles().jpeg;
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    std::unique_ptr<uint8_t[]> pixels;
    const bool read = JpegReadImage(&cinfo, &errors, &file, &pixels);
    benchmark::DoNotOptimize(pixels.get());
    jpeg_destroy_decompress(&cinfo);
    return read;
}

// --- ours ---

template <class Decoder>
bool Ours(const std::vector<uint8_t>& file)
{
    vorn::misc::imagelib::ImageBuffer image;
    Decoder decoder;
    const bool decoded = decoder.DecodeFromMemory(file.data(), file.size(), image) && image.Width == kWidth;
    benchmark::DoNotOptimize(image.Pixels.get());
    return decoded;
}

// --- SDL_image and stb_image ---

bool SdlImage(const std::vector<uint8_t>& file)
{
    SDL_Surface* surface = IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    const bool loaded = surface && surface->w == kWidth;
    benchmark::DoNotOptimize(surface);
    SDL_FreeSurface(surface);
    return loaded;
}

bool Stb(const std::vector<uint8_t>& file)
{
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
    const bool loaded = pixels && w == kWidth;
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
    return loaded;
}

// --- decode + upload via LoadSurface ---

// A headless renderer reached through the process's application, as the
// resource manager reaches it; the files lie in a folder of their own, which
// also holds the image cache's folder.
class SurfaceApp : public vorn::core::CApplicationBase {
public:
    SurfaceApp()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_Folder = pattern;
        setenv("XDG_CACHE_HOME", m_Folder.c_str(), 1);
        for (const auto& [name, bytes] :
             {std::pair{"landscape.png", &TheFiles().png}, {"landscape.jpg", &TheFiles().jpeg}})
            std::ofstream(m_Folder + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        vorn::core::SetApplication(this);
        m_Renderer = new vorn::graphics::CRenderer(this);
        m_Renderer->InitWindow(false, true, 64, 64);
    }
    ~SurfaceApp()
    {
        delete m_Renderer;
        m_Renderer = nullptr;
        vorn::core::SetApplication(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::wstring File(const char* name) const { return platform::Utf8ToWide(m_Folder + "/" + name); }
    // Surfaces are shared by path: each run gets a manager of its own.
    void SetResourceManager(vorn::core::CResourceManager* manager) { m_ResourceManager = manager; }

private:
    std::string m_Folder;
};

double ProcessMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Each load into a fresh resource manager, since surfaces are shared by
// path; the managers' making and ending are not timed.
bool LoadSurfaces(SurfaceApp& app, const std::wstring& path, int passes, double& ms)
{
    ms = 0;
    for (int pass = 0; pass < passes; ++pass) {
        auto* manager = new vorn::core::CResourceManager;
        app.SetResourceManager(manager);
        const double start = ProcessMilliseconds();
        vorn::graphics::CSurface* surface = manager->LoadSurface(path, false, false);
        ms += ProcessMilliseconds() - start;
        const bool loaded = surface && surface->GetWidth() == kWidth;
        app.SetResourceManager(nullptr);
        delete manager;
        if (!loaded) return false;
    }
    return true;
}

struct Case {
    std::string name;  // format and way, as "PngOurs"
    // Decodes passes times and gives the milliseconds they took.
    std::function<bool(int passes, double& ms)> run;
    int passes = 1;  // a round's, set so that the case runs about 100 ms
};

}  // namespace

int main()
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    std::printf("PNG %zu bytes, JPEG %zu bytes, %d x %d\n", TheFiles().png.size(), TheFiles().jpeg.size(), kWidth,
                kHeight);
    SurfaceApp app;
    const std::wstring pngPath = app.File("landscape.png"), jpegPath = app.File("landscape.jpg");
    const auto timed = [](bool (*decode)()) {
        return [decode](int passes, double& ms) {
            const double start = ProcessMilliseconds();
            bool decoded = true;
            for (int pass = 0; pass < passes && decoded; ++pass) decoded = decode();
            ms = ProcessMilliseconds() - start;
            return decoded;
        };
    };
    std::vector<Case> cases = {
        {"PngFloor", timed(&PngFloor)},
        {"PngOurs", timed([] { return Ours<vorn::misc::imagelib::CPNGDecoder>(TheFiles().png); })},
        {"PngSdlImage", timed([] { return SdlImage(TheFiles().png); })},
        {"PngStb", timed([] { return Stb(TheFiles().png); })},
        {"PngLoadSurface", [&](int passes, double& ms) { return LoadSurfaces(app, pngPath, passes, ms); }},
        {"JpegFloor", timed(&JpegFloor)},
        {"JpegOurs", timed([] { return Ours<vorn::misc::imagelib::CJPEGDecoder>(TheFiles().jpeg); })},
        {"JpegSdlImage", timed([] { return SdlImage(TheFiles().jpeg); })},
        {"JpegStb", timed([] { return Stb(TheFiles().jpeg); })},
        {"JpegLoadSurface", [&](int passes, double& ms) { return LoadSurfaces(app, jpegPath, passes, ms); }},
    };
    const std::pair<const char*, double> ratios[] = {
        {"Ours/Floor", 1.1}, {"Ours/SdlImage", 1.1}, {"Ours/Stb", 1.0}, {"LoadSurface/Floor", 1.3}};

    // Each case's passes from a timed decode, after one to warm it.
    for (Case& c : cases) {
        double ms = 0;
        const bool decoded = c.run(1, ms) && c.run(1, ms);
        if (!vorn::bench::Check(decoded, c.name + " decodes the picture")) return vorn::bench::ExitCode();
        c.passes = vorn::bench::Smoke() ? 1 : std::clamp(int(std::ceil(100 / std::max(ms, 0.01))), 1, 100);
    }

    std::vector<size_t> order(cases.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 shuffle(1);
    std::map<std::string, double> ms;
    vorn::bench::Rounds rounds(vorn::bench::Size(21, 1), 2);
    while (rounds.Next()) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (size_t i : order) {
            const Case& c = cases[i];
            double& time = ms[c.name];
            if (!vorn::bench::Check(c.run(c.passes, time), c.name + " decodes the picture"))
                return vorn::bench::ExitCode();
            time /= c.passes;
            rounds.Add(c.name, time);
        }
        for (const char* format : {"Png", "Jpeg"})
            for (const auto& [ratio, limit] : ratios) {
                const std::string name(ratio);
                const size_t slash = name.find('/');
                rounds.Add(format + name, ms[format + name.substr(0, slash)] / ms[format + name.substr(slash + 1)]);
            }
    }

    std::printf("Medians of %d rounds, processor time of the process per picture:\n", rounds.Count());
    for (const Case& c : cases)
        std::printf("  %-16s %7.3f ms (%d a round)\n", c.name.c_str(), rounds.Median(c.name), c.passes);
    for (const char* format : {"Png", "Jpeg"})
        for (const auto& [ratio, limit] : ratios) {
            const std::string name(ratio);
            const size_t slash = name.find('/');
            const double value = rounds.Median(format + name);
            std::printf("%-5s %-11s / %-9s %5.2f  (target <= %.2f)  %s\n", format, name.substr(0, slash).c_str(),
                        name.substr(slash + 1).c_str(), value, limit, vorn::bench::Verdict(value <= limit));
        }
    IMG_Quit();
    return vorn::bench::ExitCode();
}
