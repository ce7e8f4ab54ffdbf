// The player's window: shows the emulated VGA's picture, takes the keyboard,
// plays the CD drive's sound, and keeps the machine's clock on the wall clock.
//
// The machine runs on this thread and calls Service at its poll points and
// WaitUntil when it has nothing to do. The window never makes the machine wait
// for the display: there is no vsync, and a changed picture is shown at the
// next poll after a display refresh has passed since the last one, so a
// change reaches the screen within one refresh.
#include "host/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "host/common/config_edit.h"
#include "host/common/gamepad.h"
#include "host/common/screenshot.h"
#include "host/sdl/audio.h"
#include "host/sdl/gamepad.h"
#include "host/sdl/window_keys.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Taken while the program's static data is set up, before main: the start
// that the start-up timing (ZELKAROO_TIMING=1) is measured from.
const Clock::time_point ProgramStart = Clock::now();
const std::chrono::system_clock::time_point ProgramStartWall = std::chrono::system_clock::now();

double MsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Both pictures of the VGA fill a 4:3 screen: 320x200 with pixels 5:6, the
// 720x400 text screen with pixels 20:27. The window shows that screen at the
// largest size that fits (or the largest whole multiple of 320x240 with
// --integer-scale), centred, with black bars on the spare sides.
constexpr int FrameWidth = 320, FrameHeight = 240;

// Room left on the desktop for the window's title bar and frame.
constexpr int DecorationWidth = 32, DecorationHeight = 64;

// Sleeping in pieces no longer than this keeps the window answering the
// desktop during long waits of the game.
constexpr nanoseconds WaitPiece = std::chrono::milliseconds(2);
// Events are taken at most this often; the machine may poll far more often.
constexpr nanoseconds PumpInterval = std::chrono::milliseconds(1);
// The VGA blinks the text cursor every 16 frames of its 70.086 Hz refresh.
constexpr nanoseconds CursorBlinkPhase = nanoseconds(16 * 1'000'000'000LL * 1000 / 70086);

SDL_Rect PictureRect(int outWidth, int outHeight, bool integerScale) {
    int w, h;
    if (integerScale) {
        int k = std::max(1, std::min(outWidth / FrameWidth, outHeight / FrameHeight));
        w = k * FrameWidth;
        h = k * FrameHeight;
    } else if (outWidth * 3 > outHeight * 4) {
        h = outHeight;
        w = h * 4 / 3;
    } else {
        w = outWidth;
        h = w * 3 / 4;
    }
    return SDL_Rect{(outWidth - w) / 2, (outHeight - h) / 2, w, h};
}

// Whether the machine has a GPU the desktop can draw with: a DRM render node.
// Without one, OpenGL is itself a software rasterizer that takes a tenth of a
// second to start and then draws this small picture no faster than SDL's own
// software renderer, which starts in a few milliseconds.
bool HaveRenderNode() {
#ifdef __linux__
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
#else
    return true;
#endif
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
    // A renderer the player asked for by SDL_RENDER_DRIVER is SDL's business.
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !HaveRenderNode()) {
        // Straight to the window through shared memory, not through OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) {
            return renderer;
        }
    }
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) {
        return renderer;
    }
    return SDL_CreateRenderer(window, -1, 0);
}

KeyMap MakeKeyMap(const MachineOptions& options) {
    KeyMap map;
    std::string ignored;  // the lines were checked when the config file was read
    for (const auto& [what, with] : options.keyBindings) map.Bind(what, with, ignored);
    return map;
}

PadMap MakePadMap(const MachineOptions& options) {
    PadMap map;
    std::string ignored;
    for (const auto& [what, with] : options.padBindings) map.Bind(what, with, ignored);
    return map;
}

// The display of a remembered window, or the primary one when that display
// is gone (a laptop away from its desk).
int ChooseDisplay(int wanted) {
    int count = SDL_GetNumVideoDisplays();
    return wanted >= 0 && wanted < count ? wanted : 0;
}

// A remembered place only counts when the window's top left is on the display.
bool OnDisplay(int display, int x, int y) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) != 0) return false;
    SDL_Point corner{x, y};
    return SDL_PointInRect(&corner, &bounds);
}

class WindowHost final : public Host {
  public:
    explicit WindowHost(const MachineOptions& options)
        : options_(options), keyRouter_(MakeKeyMap(options)) {}
    ~WindowHost() override { Shutdown(); }

    bool Open();

    bool RealTime() const override { return true; }
    void Service() override;
    void WaitUntil(uint64_t untilNs) override;
    void AttachAudio(AudioSource* source) override;
    void Shutdown() override;

  private:
    void PumpEvents();
    void HandleKey(const SDL_KeyboardEvent& key);
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void ToggleFullscreen();
    void TakeScreenshot();
    void PresentIfDue(Clock::time_point now);
    bool UpdatePicture(bool cursor);
    void Draw();
    void ReportTiming();

    MachineOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool sdlRunning_ = false;
    bool fullscreen_ = false;

    std::vector<uint32_t> pixels_, shownPixels_;
    uint64_t shownGeneration_ = 0;
    bool shownCursor_ = false;
    bool pictureValid_ = false;  // something has been converted and uploaded
    bool repaint_ = true;        // the window needs drawing even if the picture is the same
    nanoseconds refresh_ = nanoseconds(1'000'000'000 / 60);
    Clock::time_point nextPresent_{}, lastPump_{};

    WindowKeyRouter keyRouter_;  // the config file's [keys]; F11, F12 and more are the window's

    // Where the window is, to be written back to the config file at the end:
    // the place it had when last not fullscreen.
    void NoteWindowPlace();
    void RememberPlace();
    SDL_Rect place_{};
    int placeDisplay_ = 0;
    bool startFullscreen_ = false;
    bool remembered_ = false;

    bool audioTried_ = false;
    bool audioOpen_ = false;

    // Start-up timing, printed once on stderr when ZELKAROO_TIMING=1.
    bool timing_ = false;
    bool firstPictureShown_ = false, firstContentShown_ = false, pictureHasContent_ = false;
    Clock::time_point openStarted_{}, sdlStarted_{}, windowCreated_{}, windowOpened_{};
    Clock::time_point firstPicture_{}, firstContent_{};
    nanoseconds waitedBeforeContent_{0}, audioOpening_{0};
};

bool WindowHost::Open() {
    const char* timingVar = std::getenv("ZELKAROO_TIMING");
    timing_ = timingVar && std::strcmp(timingVar, "1") == 0;
    openStarted_ = Clock::now();

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The picture is drawn whenever it changed; waiting for vsync in Present
    // would stall the machine on the display's pace.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // SIGINT and SIGTERM are the machine's: it makes the game leave through
    // its farewell.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A fullscreen game that loses focus to another window stays where it is.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "zelkaroo: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    sdlRunning_ = true;
    GamepadsStart();
    SetPadMap(MakePadMap(options_));
    sdlStarted_ = Clock::now();

    // The default window: the largest whole multiple of 320x240 that fits on
    // the desktop next to the panels and with room for the window's frame.
    int display = ChooseDisplay(options_.display);
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
    int k = std::max(1, std::min((usable.w - DecorationWidth) / FrameWidth,
                                 (usable.h - DecorationHeight) / FrameHeight));
    int width = options_.windowWidth > 0 ? options_.windowWidth : k * FrameWidth;
    int height = options_.windowHeight > 0 ? options_.windowHeight : k * FrameHeight;
    int x = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    int y = x;
    if (options_.windowPlaced && display == options_.display &&
        OnDisplay(display, options_.windowX, options_.windowY)) {
        x = options_.windowX;
        y = options_.windowY;
    }
    fullscreen_ = options_.fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow("Zelkaroo", x, y, width, height, flags);
    if (!window_) {
        std::fprintf(stderr, "zelkaroo: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, FrameWidth, FrameHeight);
    windowCreated_ = Clock::now();
    // What the config file said (or would say) at the start: only what the
    // player changes in the game is written back.
    startFullscreen_ = fullscreen_;
    place_ = SDL_Rect{0, 0, 0, 0};
    placeDisplay_ = display;
    NoteWindowPlace();
    renderer_ = CreateRenderer(window_);
    if (!renderer_) {
        std::fprintf(stderr, "zelkaroo: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);

    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
        refresh_ = nanoseconds(1'000'000'000 / mode.refresh_rate);
    }
    // Keys are keys here; no text input, no input method popping up.
    SDL_StopTextInput();

    // Black until the machine shows its first picture.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    windowOpened_ = Clock::now();
    return true;
}

void WindowHost::Service() {
    auto now = Clock::now();
    if (now - lastPump_ < PumpInterval) return;
    lastPump_ = now;
    PumpEvents();
    PresentIfDue(now);
}

void WindowHost::WaitUntil(uint64_t untilNs) {
    uint64_t machineNow = MachineTimeNs();
    if (untilNs <= machineNow) return;
    // The machine's clock follows the wall clock: wait on the host's clock
    // for the same stretch.
    auto start = Clock::now();
    auto deadline = start + nanoseconds(untilNs - machineNow);
    for (auto now = start; now < deadline; now = Clock::now()) {
        if (now - lastPump_ >= PumpInterval) {
            lastPump_ = now;
            PumpEvents();
        }
        PresentIfDue(now);
        auto piece = std::min<nanoseconds>(deadline - now, WaitPiece);
        if (!firstContentShown_) waitedBeforeContent_ += piece;
        std::this_thread::sleep_for(piece);
    }
}

void WindowHost::AttachAudio(AudioSource* source) {
    if (!source) {
        if (audioOpen_) CloseWindowAudio();
        audioOpen_ = false;
        return;
    }
    if (audioOpen_) CloseWindowAudio();
    auto opening = Clock::now();
    audioOpen_ = OpenWindowAudio(source, options_.musicVolume);
    audioOpening_ += Clock::now() - opening;
    if (!audioOpen_ && !audioTried_) {
        std::fprintf(stderr, "zelkaroo: no audio device opened; the game runs silently\n");
    }
    audioTried_ = true;
}

void WindowHost::Shutdown() {
    if (window_ && !remembered_) RememberPlace();
    remembered_ = true;
    if (audioOpen_) CloseWindowAudio();
    audioOpen_ = false;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (sdlRunning_) GamepadsStop();
    if (sdlRunning_) SDL_Quit();
    sdlRunning_ = false;
}

void WindowHost::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (GamepadEvent(event)) continue;
        switch (event.type) {
            case SDL_QUIT:  // the window's close button
                if (!QuitRequested()) RequestQuit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(event.key);
                break;
            case SDL_WINDOWEVENT:
                HandleWindowEvent(event.window);
                break;
            default:
                break;
        }
    }
}

void WindowHost::HandleKey(const SDL_KeyboardEvent& key) {
    SDL_Scancode scancode = key.keysym.scancode;
    bool down = key.state == SDL_PRESSED;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    PcKey pc;
    switch (keyRouter_.Route(scancode, down, key.repeat != 0, alt, pc)) {
        case WindowKeyUse::ToggleFullscreen:
            ToggleFullscreen();
            return;
        case WindowKeyUse::Drop:
            return;
        case WindowKeyUse::Screenshot:
            TakeScreenshot();
            return;
        case WindowKeyUse::Game:
            break;
    }
    // A repeat of a held key sends its make code again, as the keyboard's
    // typematic repeat does.
    HostKey(pc.make, pc.extended, down);
}

void WindowHost::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The keyboard would never tell us about keys let go elsewhere.
            ReleaseAllKeys();
            keyRouter_.Forget();
            PadsForget();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            NoteWindowPlace();
            repaint_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
            repaint_ = true;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (!QuitRequested()) RequestQuit();
            break;
        default:
            break;
    }
}

// The window's place as the player left it: only a window that is neither
// fullscreen nor maximised or minimised has a place to remember.
void WindowHost::NoteWindowPlace() {
    Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                 SDL_WINDOW_MINIMIZED))
        return;
    SDL_Rect now;
    SDL_GetWindowPosition(window_, &now.x, &now.y);
    SDL_GetWindowSize(window_, &now.w, &now.h);
    place_ = now;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0) placeDisplay_ = display;
}

// Writes back where the window is: fullscreen when the player toggled it in
// this run (a --fullscreen of one run is not kept), and the size, place and
// display the window last had when it was not fullscreen.
void WindowHost::RememberPlace() {
    if (options_.configPath.empty()) return;
    NoteWindowPlace();
    ConfigKeys keys;
    if (fullscreen_ != startFullscreen_)
        keys.emplace_back("fullscreen", fullscreen_ ? "yes" : "no");
    if (place_.w > 0) {
        keys.emplace_back("size", std::to_string(place_.w) + "x" + std::to_string(place_.h));
        keys.emplace_back("position", std::to_string(place_.x) + "," + std::to_string(place_.y));
        keys.emplace_back("display", std::to_string(placeDisplay_));
    }
    if (keys.empty()) return;
    std::string why;
    if (!WriteConfigKeys(options_.configPath, "window", keys, why))
        std::fprintf(stderr, "zelkaroo: %s: the window's place is not kept: %s\n",
                     options_.configPath.c_str(), why.c_str());
}

void WindowHost::ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    repaint_ = true;
}

// The picture on the screen now (text cursor and all), into the data folder.
void WindowHost::TakeScreenshot() {
    std::vector<uint32_t> pixels = shownPixels_;
    int width = textureWidth_, height = textureHeight_;
    if (!pictureValid_) RenderScreen(pixels, width, height);
    std::string saved, error;
    const std::string& folder =
        options_.screenshotDir.empty() ? options_.dataDir : options_.screenshotDir;
    if (SaveScreenshot(folder, pixels.data(), width, height, options_.scaler, saved, error)) {
        std::fprintf(stderr, "zelkaroo: screenshot %s\n", saved.c_str());
    } else {
        std::fprintf(stderr, "zelkaroo: no screenshot: %s\n", error.c_str());
    }
}

void WindowHost::PresentIfDue(Clock::time_point now) {
    // In text mode the cursor blinks on its own, without the machine
    // changing anything.
    bool cursor =
        CurrentVideoMode() == VideoMode::Text && (now - ProgramStart) / CursorBlinkPhase % 2 == 0;
    bool changed =
        DisplayGeneration() != shownGeneration_ || cursor != shownCursor_ || !pictureValid_;
    if (!changed && !repaint_) return;
    if (now < nextPresent_) return;
    // Nobody sees a minimised window; the picture is brought up to date when
    // it is restored.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) return;
    if (changed && !UpdatePicture(cursor) && !repaint_) return;
    Draw();
    nextPresent_ = now + refresh_;
    repaint_ = false;
    if (!firstPictureShown_) {
        firstPictureShown_ = true;
        firstPicture_ = Clock::now();
    }
    if (!firstContentShown_ && pictureHasContent_) {
        firstContentShown_ = true;
        firstContent_ = Clock::now();
        if (timing_) ReportTiming();
    }
}

// The start-up figures: from the program's start (its static data, before
// main) to the window, to the first picture, and to the first picture that is
// not all black (the console's first line), less the game's own waits.
void WindowHost::ReportTiming() {
    SDL_RendererInfo info{};
    if (renderer_) SDL_GetRendererInfo(renderer_, &info);
    auto ms = [](nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto startWallNs =
        std::chrono::duration_cast<nanoseconds>(ProgramStartWall.time_since_epoch()).count();
    std::fprintf(stderr,
                 "zelkaroo: timing: renderer %s; host created %.1f ms, SDL video %.1f ms, "
                 "window %.1f ms, renderer %.1f ms, audio %.1f ms; first picture %.1f ms; "
                 "first non-black picture %.1f ms, of it %.1f ms waits of the machine; "
                 "wall clock at start %lld ns\n",
                 info.name ? info.name : "?", MsSince(ProgramStart, openStarted_),
                 MsSince(openStarted_, sdlStarted_), MsSince(sdlStarted_, windowCreated_),
                 MsSince(windowCreated_, windowOpened_), ms(audioOpening_),
                 MsSince(ProgramStart, firstPicture_), MsSince(ProgramStart, firstContent_),
                 ms(waitedBeforeContent_), static_cast<long long>(startWallNs));
}

// Converts the machine's picture and uploads it; false when it is the same
// as the one on screen (the machine rewrote display memory with the same
// bytes), so that nothing needs drawing.
bool WindowHost::UpdatePicture(bool cursor) {
    shownGeneration_ = DisplayGeneration();
    shownCursor_ = cursor;
    int width = 0, height = 0;
    RenderScreen(pixels_, width, height, cursor);
    if (width <= 0 || height <= 0 || pixels_.size() < size_t(width) * size_t(height)) return false;
    bool sameSize = width == textureWidth_ && height == textureHeight_;
    if (pictureValid_ && sameSize && pixels_ == shownPixels_) return false;
    if (!sameSize || !texture_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        textureWidth_ = width;
        textureHeight_ = height;
    }
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), width * int(sizeof(uint32_t)));
    if (timing_ && !firstContentShown_) {
        pictureHasContent_ = std::any_of(pixels_.begin(), pixels_.begin() + width * height,
                                         [](uint32_t p) { return p != 0xFF000000; });
    }
    shownPixels_.swap(pixels_);
    pictureValid_ = true;
    return true;
}

void WindowHost::Draw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ && pictureValid_) {
        int outWidth = 0, outHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
        SDL_Rect dest = PictureRect(outWidth, outHeight, options_.integerScale);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace

std::unique_ptr<Host> CreateWindowHost(const MachineOptions& options) {
    auto host = std::make_unique<WindowHost>(options);
    if (!host->Open()) return nullptr;
    return host;
}

void CloseWindowFromOutside() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}
