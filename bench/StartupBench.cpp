// The game's start-up, spawned as a program: from the spawn to the "lua"
// record main.lua writes when the menu draws its first frame, read from the
// log service's file, in a copy of demo/ without its branding (the splashes
// are timed by design). Floors: F1, a bare SDL program (vorn-bare-window)
// opening a window as the game's (1024 x 768, the game's title) and
// presenting one frame, from its spawn to the line it writes then; F2,
// reading the pictures the game loads before its menu (those its resource
// trees name) and decoding them with plain libpng and libjpeg (our reader for
// GIF) into memory fresh from the system, as a starting program's is.
// Target: at most 1.5 x (F1 + F2). Medians of 10 runs,
// the game and the bare program spawned in turn; dummy video and audio
// drivers. The same ratio in processor time (the program's, all its threads,
// up to the line; the decode's own) tells the engine's work from a busy
// machine's waits, which the wall clock counts too. A miss is the machine's
// when the engine's part holds, measured two ways, whichever takes more off:
// the game makes its window while its loader decodes, on two processors,
// where the floors run one after the other, so right after each start plain
// work cut in two parts on the two least busy processors against the whole
// on one of them tells how the machine split work just then; and the load,
// which comes and goes, slows the start-ups more than the floors in some
// runs, so the quarter of the runs it slowed least stands for the machine
// at rest (UnevenLoadFactor; the only way for the ratio in processor time).
//
// The loader on its own, in this process: a resource manager with a headless
// renderer loads the demo's "Resources" and "Fonts" as the loader thread does,
// against the plain read and decode of the very pictures they name, both
// timed by thread CPU time in interleaved rounds, each side's pictures landing
// in the memory its last round gave back; a miss is the machine's when the
// ratio holds in the quarter of the rounds the load slowed least. Target: at
// most 1.65 x the decode, where the engine's own 1.40 to 1.50 and a margin
// end: a picture decoding 30 % slower misses it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

#include "bench/BenchSupport.h"
#include "core/ApplicationState.h"
#include "core/LoaderThread.h"
#include "core/Settings.h"
#include "graphics/GifReader.h"
#include "graphics/ImageBuffer.h"
#include "platform/system/Text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const int kRuns = vorn::bench::Size(10, 1);
const int kLoaderRounds = 15;
const char kMenuLine[] = "the menu draws its first frame";

// Standard output goes to output when it is a descriptor, else nowhere.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
            int output = -1)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void Stop(pid_t pid)
{
    // The first signal is a close request, the second ends the session.
    for (int signal : {SIGTERM, SIGTERM, SIGKILL}) {
        kill(pid, signal);
        for (int waited = 0; waited < 2000; waited += 5) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            usleep(5000);
        }
    }
    waitpid(pid, nullptr, 0);
}

// What the file holds past offset (all of it when offset passes its end),
// and offset moved past what was read.
std::string ReadFrom(const fs::path& path, uint64_t& offset)
{
    std::string text;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return text;
    char block[4096];
    for (ssize_t got; (got = pread(file, block, sizeof block, off_t(offset))) > 0; offset += uint64_t(got))
        text.append(block, size_t(got));
    close(file);
    return text;
}

// Ends the program where it wrote its line and returns the processor time
// it used, all its threads and the ended ones included, to the microsecond
// (the kernel's clock ticks of /proc are 10 ms, the size of the bare
// program's whole start); -1 when it cannot be had. The game is killed, not
// asked to close: it saves nothing, so every run starts as the first does.
double EndAtLine(pid_t pid)
{
    kill(pid, SIGKILL);
    rusage usage{};
    int status = 0;
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Timing {
    double wall = -1, cpu = -1;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
}

// The log service and the folders every run shares.
class Session {
public:
    Session() : m_Root(fs::temp_directory_path() / ("vorn-startup-" + std::to_string(getpid())))
    {
        for (const char* folder : {"runtime", "data", "cache", "service"}) fs::create_directories(m_Root / folder);
        fs::permissions(m_Root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", (m_Root / "runtime").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_Root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_Root / "cache").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_Service = Spawn(VORN_BIN_DIR "/tools/vorn-logservice", {"-o", Log().string()}, (m_Root / "service").string());
        const fs::path socket = m_Root / "runtime" / "vorn_logging_service_mailslot";
        for (int i = 0; i < 500 && !fs::exists(socket); ++i) usleep(10000);
    }
    ~Session()
    {
        if (m_Service > 0) Stop(m_Service);
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }
    bool Ready() const { return m_Service > 0 && fs::exists(m_Root / "runtime" / "vorn_logging_service_mailslot"); }
    fs::path Log() const { return m_Root / "service" / "log.txt"; }
    fs::path Folder(const std::string& name) const { return m_Root / name; }

    // Milliseconds from the spawn in the folder to the line's next appearance
    // in the log, and the processor time the program used by then; -1 after 30 s.
    // The wait sleeps until the log service writes and reads only what it
    // added: the processors the game runs on are the ones this process waits
    // on, and reading the whole log at short intervals took their time from
    // the game, more with every run as the log grew.
    Timing TimeTo(const fs::path& game, const std::string& line)
    {
        Timing timing;
        const int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (changes < 0 || inotify_add_watch(changes, Log().c_str(), IN_MODIFY) < 0) {
            if (changes >= 0) close(changes);
            return timing;
        }
        uint64_t offset = 0;
        ReadFrom(Log(), offset);
        std::string added;
        const Clock::time_point start = Clock::now();
        const pid_t pid = Spawn(VORN_BIN_DIR "/game/vorn-game", {}, game.string());
        pollfd wait{changes, POLLIN, 0};
        while (pid > 0) {
            // A line cut by a read is whole at the next one: the search starts
            // a line's length before the new text.
            const size_t from = added.size() > line.size() ? added.size() - line.size() : 0;
            added += ReadFrom(Log(), offset);
            const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (added.find(line, from) != std::string::npos) {
                timing.wall = elapsed;
                timing.cpu = EndAtLine(pid);
                break;
            }
            if (elapsed > 30000) {
                Stop(pid);
                break;
            }
            // The time-out only bounds a change the watch might miss.
            if (poll(&wait, 1, 100) > 0) {
                char events[4096];
                while (read(changes, events, sizeof events) > 0) {}
            }
        }
        close(changes);
        return timing;
    }

    // Milliseconds from the spawn of the bare program to its line, and the
    // processor time it used by then; -1 after 30 s.
    Timing TimeBareWindow(const std::string& title)
    {
        int lines[2];
        Timing timing;
        if (pipe2(lines, O_CLOEXEC) != 0) return timing;
        const Clock::time_point start = Clock::now();
        const pid_t pid = Spawn(VORN_BIN_DIR "/bench/vorn-bare-window", {"1024", "768", title},
                                (m_Root / "service").string(), lines[1]);
        close(lines[1]);
        std::string said;
        pollfd wait{lines[0], POLLIN, 0};
        while (pid > 0 && said.find('\n') == std::string::npos) {
            const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (elapsed > 30000 || poll(&wait, 1, int(30000 - elapsed) + 1) <= 0) break;
            char text[64];
            const ssize_t got = read(lines[0], text, sizeof text);
            if (got <= 0) break;
            said.append(text, size_t(got));
            if (said.find('\n') != std::string::npos) {
                timing.wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                timing.cpu = EndAtLine(pid);
            }
        }
        close(lines[0]);
        if (said.rfind("presented\n", 0) != 0) timing = Timing();
        if (pid > 0 && timing.cpu < 0) Stop(pid);
        return timing;
    }

private:
    fs::path m_Root;
    pid_t m_Service = -1;
};

// --- The pictures the game loads, read and decoded by the libraries themselves ---

// Fresh memory for the decoded pictures of a pass, mapped from the system in
// huge pages where it has them and handed out in turn, as the game's pixel
// memory is: a picture's pages cost a fault and their clearing once, and
// nothing else clears them (the decoder writes every byte). All of it goes
// back with the arena.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena()
    {
        for (const auto& [block, length] : m_Blocks) munmap(block, length);
    }

    void* Take(size_t bytes)
    {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (m_Blocks.empty() || m_Used + bytes > m_Blocks.back().second) {
            const size_t length = std::max(kBlock, (bytes + kHugePage - 1) & ~(kHugePage - 1));
            void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) throw std::bad_alloc();
            madvise(block, length, MADV_HUGEPAGE);
            m_Blocks.emplace_back(static_cast<uint8_t*>(block), length);
            m_Used = 0;
        }
        void* taken = m_Blocks.back().first + m_Used;
        m_Used += bytes;
        return taken;
    }

private:
    static constexpr size_t kAlign = 64;
    static constexpr size_t kHugePage = size_t(2) << 20;
    static constexpr size_t kBlock = size_t(32) << 20;
    std::vector<std::pair<uint8_t*, size_t>> m_Blocks;
    size_t m_Used = 0;
};

// A picture's bytes in its pass's arena, left as they come.
template <class T>
struct PictureMemory {
    using value_type = T;
    explicit PictureMemory(Arena& arena) : arena(&arena) {}
    template <class U>
    PictureMemory(const PictureMemory<U>& other) : arena(other.arena)
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(arena->Take(count * sizeof(T))); }
    void deallocate(T*, size_t) {}
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    bool operator==(const PictureMemory& other) const { return arena == other.arena; }
    bool operator!=(const PictureMemory& other) const { return arena != other.arena; }
    Arena* arena;
};

using Pixels = std::vector<uint8_t, PictureMemory<uint8_t>>;

// A picture file the game loads, by its path in the game's folder.
struct Picture {
    fs::path path;
    std::string extension;
};

// The files of one pass and their decoded pictures, all held until the end of
// the pass as the loader holds its surfaces. A pass given the pictures of the
// one before reads and decodes into their memory, as the loader's surfaces
// take the blocks the last manager's gave back; a fresh one maps its memory,
// as a starting program does, and pays for the system's clearing of it.
struct Decoded {
    Arena arena;
    std::vector<std::string> files;
    std::vector<Pixels> pixels;
    std::vector<vorn::misc::imagelib::ImageBuffer> gifs;
};

bool DecodePng(const std::string& file, Pixels& pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

bool DecodeJpegInto(jpeg_decompress_struct* cinfo, JpegErrors* errors, const std::string* file, Pixels* pixels)
{
    cinfo->err = jpeg_std_error(&errors->base);
    errors->base.error_exit = JpegErrorExit;
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(file->data()), file->size());
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    const size_t stride = size_t(cinfo->output_width) * 3;
    pixels->resize(stride * cinfo->output_height);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels->data() + stride * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

bool DecodeJpeg(const std::string& file, Pixels& pixels)
{
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    const bool ok = DecodeJpegInto(&cinfo, &errors, &file, &pixels);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

bool DecodeGif(const std::string& file, vorn::misc::imagelib::ImageBuffer& image)
{
    image.Empty();
    return vorn::misc::imagelib::ReadGif(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image);
}

// The whole file into text, reusing its memory.
bool ReadInto(const fs::path& path, std::string& text)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    const bool sized = fstat(file, &status) == 0;
    text.resize(sized ? size_t(status.st_size) : 0);
    size_t done = 0;
    for (ssize_t got = 1; sized && done < text.size() && got > 0; done += size_t(std::max<ssize_t>(got, 0)))
        got = read(file, text.data() + done, text.size() - done);
    close(file);
    return sized && done == text.size();
}

// Reads each picture's file and decodes it into the pass's memory; false
// when one did not read or decode.
bool ReadAndDecode(const std::vector<Picture>& pictures, Decoded& decoded)
{
    decoded.files.resize(pictures.size());
    decoded.pixels.resize(pictures.size(), Pixels(PictureMemory<uint8_t>(decoded.arena)));
    decoded.gifs.resize(pictures.size());
    bool all = true;
    for (size_t i = 0; i < pictures.size(); ++i) {
        std::string& file = decoded.files[i];
        const std::string& extension = pictures[i].extension;
        all = ReadInto(pictures[i].path, file) &&
              (extension == ".png"   ? DecodePng(file, decoded.pixels[i])
               : extension == ".jpg" ? DecodeJpeg(file, decoded.pixels[i])
                                     : DecodeGif(file, decoded.gifs[i])) &&
              all;
    }
    return all;
}

// The files the image elements of a resource tree name, each once.
void NamedPictures(const vorn::core::CSettingsGroup& group, std::vector<std::wstring>& files)
{
    for (const vorn::core::SettingsGroupPtr& child : group.GetChildrenSnapshot()) {
        NamedPictures(*child, files);
        const wchar_t* key = child->GetId() == L"image" ? L"file" : child->GetId() == L"file" ? L"path" : nullptr;
        if (!key || !child->IsValue(key)) continue;
        const std::wstring file = child->GetValueCopy(key);
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
}

// The resource trees the loader walks, from the game's folder.
void ReadResourceTrees(const fs::path& game, vorn::core::CSettings& settings)
{
    for (const char* file : {"properties/fonts.xml", "properties/resources.xml"})
        settings.LoadXml(platform::Utf8ToWide((game / file).string()));
}

// The pictures the game loads before its menu: those its resource trees
// name, which the loader loads (the loading screen's come with the branding,
// which the copy leaves out).
std::vector<Picture> GamePictures(const fs::path& game)
{
    vorn::core::CSettings settings;
    ReadResourceTrees(game, settings);
    std::vector<std::wstring> files;
    NamedPictures(settings, files);
    std::vector<Picture> pictures;
    for (const std::wstring& file : files) {
        const fs::path path = game / platform::WideToUtf8(file);
        pictures.push_back({path, path.extension().string()});
    }
    return pictures;
}

// F2 once: fresh memory, given back at the end.
double DecodeAll(const std::vector<Picture>& pictures)
{
    const Clock::time_point start = Clock::now();
    Decoded decoded;
    if (!ReadAndDecode(pictures, decoded)) std::fprintf(stderr, "StartupBench: a picture did not decode\n");
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// --- The loader against the plain decode of what it loads ---

// The ids of the elements of one kind ("image", "font") in a resource tree.
void Ids(const vorn::core::CSettingsGroup& group, const wchar_t* kind, std::vector<std::wstring>& ids)
{
    for (const vorn::core::SettingsGroupPtr& child : group.GetChildrenSnapshot()) {
        Ids(*child, kind, ids);
        if (child->GetId() == kind && child->IsValue(L"id")) ids.push_back(child->GetValueCopy(L"id"));
    }
}

// The process's application, in the copy of the demo, with a headless
// renderer: each load goes into a fresh resource manager.
class LoaderApp : public vorn::bench::BenchApp {
public:
    explicit LoaderApp(const fs::path& game) : BenchApp("vorn-startup-loader-")
    {
        Start(game.string(), false);
        ReadResourceTrees(game, m_Settings);
        Ids(m_Settings, L"image", m_Images);
        Ids(m_Settings, L"font", m_Fonts);
    }

    // Thread milliseconds of the loader's walk over the groups; -1 when an
    // image or a font of them did not load.
    double Load()
    {
        delete m_ResourceManager;
        m_ResourceManager = new vorn::core::CResourceManager;
        vorn::core::StateWord state{vorn::core::AppStateLoading};
        const double start = vorn::bench::ThreadMilliseconds();
        vorn::core::LoadTopResourceGroups(state, m_Settings, [this](const vorn::core::SettingsGroupPtr& group) {
            m_ResourceManager->LoadResource(group);
        });
        const double ms = vorn::bench::ThreadMilliseconds() - start;
        for (const std::wstring& id : m_Images)
            if (!m_ResourceManager->GetTexture(id)) return -1;
        for (const std::wstring& id : m_Fonts)
            if (!m_ResourceManager->GetFont(id)) return -1;
        return ms;
    }

    size_t ImageCount() const { return m_Images.size(); }
    size_t FontCount() const { return m_Fonts.size(); }

private:
    vorn::core::CSettings m_Settings;
    std::vector<std::wstring> m_Images, m_Fonts;
};

void CopyDemoWithoutBranding(const fs::path& target)
{
    const fs::path demo = VORN_SOURCE_DIR "/demo";
    fs::create_directories(target);
    for (const fs::directory_entry& entry : fs::directory_iterator(demo)) {
        if (entry.path().filename() == "branch") continue;
        fs::copy(entry.path(), target / entry.path().filename(), fs::copy_options::recursive);
    }
}

}  // namespace

int main()
{
    Session session;
    if (!session.Ready()) {
        std::fprintf(stderr, "StartupBench: the log service did not start\n");
        return 1;
    }
    const fs::path game = session.Folder("game");
    CopyDemoWithoutBranding(game);
    // The demo's game.xml names no window title.
    const std::string title;

    const std::vector<Picture> pictures = GamePictures(game);
    std::vector<double> menu, f1, f2, menuCpu, f1Cpu, f2Cpu, shares;
    const std::vector<uint32_t> processors = platform::AllowedProcessors();
    const auto pair = unsigned(std::min<size_t>(2, processors.size()));
    vorn::bench::Calibration machine;
    for (int run = 0; run < kRuns; ++run) {
        const Timing game1 = session.TimeTo(game, kMenuLine);
        const std::vector<uint32_t> leastBusy = vorn::bench::LeastBusyFirst(processors);
        shares.push_back(machine.SplitShare(std::vector<uint32_t>(leastBusy.begin(), leastBusy.begin() + pair)));
        const Timing floor1 = session.TimeBareWindow(title);
        if (game1.wall < 0 || floor1.wall < 0 || game1.cpu < 0 || floor1.cpu < 0) {
            std::fprintf(stderr, "StartupBench: a start never reached its log line\n");
            return 1;
        }
        menu.push_back(game1.wall);
        menuCpu.push_back(game1.cpu);
        f1.push_back(floor1.wall);
        f1Cpu.push_back(floor1.cpu);
        const double cpuStart = vorn::bench::ThreadMilliseconds();
        f2.push_back(DecodeAll(pictures));
        f2Cpu.push_back(vorn::bench::ThreadMilliseconds() - cpuStart);
    }

    // The application sets the cache folder of its own: the spawns are done by now.
    LoaderApp app(game);
    // Each round's load gets the blocks of the last round's surfaces: the
    // plain decode gets the memory of its last round's pictures alike. The
    // first round, which finds none, is a warm-up.
    vorn::bench::Rounds rounds(kLoaderRounds, 1);
    Decoded kept;
    bool missed = false;
    while (rounds.Next()) {
        rounds.InTurn(
            [&] {
                const double ms = app.Load();
                missed = missed || ms < 0;
                rounds.Add("loader", ms);
            },
            [&] { rounds.Time("plain", [&] { missed = !ReadAndDecode(pictures, kept) || missed; }); });
    }
    if (missed) {
        std::fprintf(stderr, "StartupBench: the loader or the plain decode missed a picture\n");
        return 1;
    }

    const double start = Median(menu), floor1 = Median(f1), floor2 = Median(f2);
    const double target = 1.5 * (floor1 + floor2), ratio = start / (floor1 + floor2);
    std::printf("Start-up to the menu's first frame: %.1f ms (median of %d)\n", start, kRuns);
    std::printf("F1, a bare SDL program opening the game's window and presenting once: %.1f ms\n", floor1);
    std::printf(
        "F2, reading the %zu pictures the game loads before its menu and decoding them with libpng, libjpeg and our "
        "GIF reader into fresh memory: %.1f ms\n",
        pictures.size(), floor2);
    // The machine's part, two ways, whichever takes more off: each run's
    // start-up over the split measured right after it; and how much more the
    // load slowed the start-ups than the floors from run to run.
    std::vector<double> engine, floors;
    for (size_t i = 0; i < menu.size(); ++i) {
        floors.push_back(f1[i] + f2[i]);
        engine.push_back(menu[i] / floors.back() / vorn::bench::SplitFactor(shares[i], pair));
    }
    const double split = Median(engine);
    const double uneven = vorn::bench::UnevenLoadFactor(start, vorn::bench::LowerQuartile(menu), floor1 + floor2,
                                                        vorn::bench::LowerQuartile(floors));
    const double factor = std::max(split > 0 ? ratio / split : 0, uneven);
    std::printf(
        "Target 1.5 x (F1 + F2): %.1f ms; start-up / (F1 + F2) %.2f, target 1.5 (%s); by the machine's own split "
        "of plain work on %u processors (%.2f of one's time) %.2f; in the quarter of the runs the load slowed least "
        "%.2f\n",
        target, ratio, vorn::bench::Verdict(vorn::bench::Judge(ratio, 1.5, factor)), pair, Median(shares), split,
        ratio / uneven);
    const double cpu = Median(menuCpu), cpu1 = Median(f1Cpu), cpu2 = Median(f2Cpu);
    const double cpuRatio = cpu / (cpu1 + cpu2);
    std::vector<double> floorsCpu;
    for (size_t i = 0; i < f1Cpu.size(); ++i) floorsCpu.push_back(f1Cpu[i] + f2Cpu[i]);
    const double unevenCpu = vorn::bench::UnevenLoadFactor(cpu, vorn::bench::LowerQuartile(menuCpu), cpu1 + cpu2,
                                                           vorn::bench::LowerQuartile(floorsCpu));
    std::printf(
        "In processor time: start-up %.0f ms, F1 %.0f ms, F2 %.1f ms; start-up / (F1 + F2) %.2f, target 1.5 (%s); "
        "in the quarter of the runs the load slowed least %.2f\n",
        cpu, cpu1, cpu2, cpuRatio, vorn::bench::Verdict(vorn::bench::Judge(cpuRatio, 1.5, unevenCpu)),
        cpuRatio / unevenCpu);

    const double load = rounds.Median("loader"), decode = rounds.Median("plain");
    std::printf(
        "The loader, %zu images and %zu fonts into a fresh resource manager: %.1f ms thread time (median of %d)\n",
        app.ImageCount(), app.FontCount(), load, rounds.Count());
    std::printf("Plain read and decode of the %zu pictures they name: %.1f ms thread time\n", pictures.size(), decode);
    vorn::bench::PrintRatio("loader / plain decode", rounds, "loader", "plain", 1.65);
    return vorn::bench::ExitCode();
}
