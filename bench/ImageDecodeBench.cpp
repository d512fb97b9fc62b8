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
#include <benchmark/benchmark.h>

#include <SDL_image.h>
#include <stb/stb_image.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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

void PngFloor(benchmark::State& state)
{
    const std::vector<uint8_t>& file = TheFiles().png;
    std::vector<png_bytep> rows;
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        PngSource source{file.data(), file.size(), 0};
        std::unique_ptr<uint32_t[]> pixels;
        if (!PngReadImage(png, info, &source, &pixels, &rows)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(pixels.get());
        png_destroy_read_struct(&png, &info, nullptr);
    }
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

void JpegFloor(benchmark::State& state)
{
    const std::vector<uint8_t>& file = TheFiles().jpeg;
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        JpegErrors errors{};
        std::unique_ptr<uint8_t[]> pixels;
        if (!JpegReadImage(&cinfo, &errors, &file, &pixels)) state.SkipWithError("libjpeg failed");
        benchmark::DoNotOptimize(pixels.get());
        jpeg_destroy_decompress(&cinfo);
    }
}

// --- ours ---

template <class Decoder>
void Ours(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        vorn::misc::imagelib::ImageBuffer image;
        Decoder decoder;
        if (!decoder.DecodeFromMemory(file.data(), file.size(), image) || image.Width != kWidth)
            state.SkipWithError("our decoder failed");
        benchmark::DoNotOptimize(image.Pixels.get());
    }
}

void PngOurs(benchmark::State& state)
{
    Ours<vorn::misc::imagelib::CPNGDecoder>(state, TheFiles().png);
}
void JpegOurs(benchmark::State& state)
{
    Ours<vorn::misc::imagelib::CJPEGDecoder>(state, TheFiles().jpeg);
}

// --- SDL_image and stb_image ---

void SdlImage(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        SDL_Surface* surface = IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
        if (!surface || surface->w != kWidth) state.SkipWithError("SDL_image failed");
        benchmark::DoNotOptimize(surface);
        SDL_FreeSurface(surface);
    }
}

void PngSdlImage(benchmark::State& state)
{
    SdlImage(state, TheFiles().png);
}
void JpegSdlImage(benchmark::State& state)
{
    SdlImage(state, TheFiles().jpeg);
}

void Stb(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
        if (!pixels || w != kWidth) state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

void PngStb(benchmark::State& state)
{
    Stb(state, TheFiles().png);
}
void JpegStb(benchmark::State& state)
{
    Stb(state, TheFiles().jpeg);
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

void LoadSurface(benchmark::State& state, const char* file)
{
    SurfaceApp app;
    const std::wstring path = app.File(file);
    for (auto _ : state) {
        state.PauseTiming();
        auto* manager = new vorn::core::CResourceManager;
        app.SetResourceManager(manager);
        state.ResumeTiming();
        vorn::graphics::CSurface* surface = manager->LoadSurface(path, false, false);
        if (!surface || surface->GetWidth() != kWidth) state.SkipWithError("LoadSurface failed");
        benchmark::DoNotOptimize(surface);
        state.PauseTiming();
        app.SetResourceManager(nullptr);
        delete manager;
        state.ResumeTiming();
    }
}

void PngLoadSurface(benchmark::State& state)
{
    LoadSurface(state, "landscape.png");
}
void JpegLoadSurface(benchmark::State& state)
{
    LoadSurface(state, "landscape.jpg");
}

// Medians of five runs of the process's processor time, the runs of all
// cases interleaved: on a shared machine the wall clock also counts the turns
// of other programs, as much as the margins; a worker thread of the engine's
// path still counts.
#define DECODE_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MeasureProcessCPUTime()
DECODE_BENCHMARK(PngFloor);
DECODE_BENCHMARK(PngOurs);
DECODE_BENCHMARK(PngSdlImage);
DECODE_BENCHMARK(PngStb);
DECODE_BENCHMARK(PngLoadSurface);
DECODE_BENCHMARK(JpegFloor);
DECODE_BENCHMARK(JpegOurs);
DECODE_BENCHMARK(JpegSdlImage);
DECODE_BENCHMARK(JpegStb);
DECODE_BENCHMARK(JpegLoadSurface);

// Keeps each case's median time per decode for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (!run.error_occurred && run.aggregate_name == "median")
                m_Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }

    // one case / another against the largest ratio allowed.
    void PrintRatio(const std::string& format, const std::string& one, const std::string& other, double limit) const
    {
        const auto ours = m_Times.find(format + one);
        const auto them = m_Times.find(format + other);
        if (ours == m_Times.end() || them == m_Times.end()) return;
        const double ratio = ours->second / them->second;
        std::printf("%-5s %-11s / %-9s %5.2f  (target <= %.2f)  %s\n", format.c_str(), one.c_str(), other.c_str(),
                    ratio, limit, ratio <= limit ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> m_Times;
};

}  // namespace

int main(int argc, char** argv)
{
    // The renderer needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    vorn::bench::InitializeGoogleBenchmark(&argc, argv, true);
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    std::printf("PNG %zu bytes, JPEG %zu bytes, %d x %d\n", TheFiles().png.size(), TheFiles().jpeg.size(), kWidth,
                kHeight);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* format : {"Png", "Jpeg"}) {
        reporter.PrintRatio(format, "Ours", "Floor", 1.1);
        reporter.PrintRatio(format, "Ours", "SdlImage", 1.1);
        reporter.PrintRatio(format, "Ours", "Stb", 1.0);
        reporter.PrintRatio(format, "LoadSurface", "Floor", 1.3);
    }
    IMG_Quit();
    benchmark::Shutdown();
    return 0;
}
