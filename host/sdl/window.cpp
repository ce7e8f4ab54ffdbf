// SPDX-License-Identifier: MIT
// The player's window: shows the emulated VGA's picture, takes the keyboard,
// plays the CD drive's sound, and sleeps the machine's waits on the wall
// clock.
//
// The machine runs on this thread. It calls WaitUntil with the wall-clock
// deadline of each of its waits, and Service at its poll points. The window
// presents inside the waits, on a fixed beat of the display's refresh
// (present_beat.h), when the wait is long enough to cover the present; the
// machine's deadlines are absolute, so a present never adds to the game's
// pace. A picture that finds no such wait within a refresh (a machine that
// never waits, or only for moments) is presented at once.
#include "host/sdl/window.h"

#include <SDL.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "host/common/config_file.h"
#include "host/common/gamepad.h"
#include "host/common/icon.h"
#include "host/common/marks.h"
#include "host/common/pause_switch.h"
#include "host/common/present_beat.h"
#include "host/common/screenshot.h"
#include "host/common/set1.h"
#include "host/common/window_place.h"
#include "host/sdl/audio.h"
#include "host/sdl/gamepad.h"
#include "host/sdl/presenter.h"
#include "host/sdl/window_keys.h"
#include "pc/output_failure.h"
#include "pc/pace_report.h"
#include "pc/terminal_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Taken while the program's static data is set up, before main: the start
// that the start-up timing (ZELKAROO_TIMING=1) is measured from. The window
// as a module is loaded later: the game tells it its own start
// (SetWindowProgramStart).
Clock::time_point ProgramStart = Clock::now();
std::chrono::system_clock::time_point ProgramStartWall = std::chrono::system_clock::now();
uint64_t ProgramStartNs = WallClockNs();

double MsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The smallest window: the 4:3 screen at 320x240.
constexpr int FrameWidth = 320, FrameHeight = 240;

// Events are taken at least this often while the machine runs; in its waits
// the window wakes for every event at once.
constexpr uint64_t PumpIntervalNs = 1'000'000;
// The rest of a wait shorter than this is slept without looking at events:
// SDL's event wait counts whole milliseconds.
constexpr uint64_t EventWaitMinNs = 2'000'000;
constexpr uint64_t WaitSliceNs = 50'000'000;
// The VGA blinks the text cursor every 16 frames of its 70.086 Hz refresh.
constexpr uint64_t CursorBlinkPhaseNs = 16 * 1'000'000'000ULL * 1000 / 70086;
// The display's refresh when SDL reports none.
constexpr int DefaultRefreshHz = 60;

void SleepUntilWall(uint64_t wallNs) {
    std::this_thread::sleep_until(Clock::time_point(nanoseconds(static_cast<int64_t>(wallNs))));
}

// The game's icon on the window: the desktop's 32x32 icon file, drawn here
// (in about 1.5 ms) rather than read, so the window needs no installed file.
void SetWindowIcon(SDL_Window* window) {
    constexpr int size = 32;
    std::vector<uint32_t> pixels = DrawIcon(size);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32, size * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The desktop matches the window to the game's desktop entry (its
// StartupWMClass) by this class, whatever the program file is called.
void NameTheWindowClass() {
    SDL_SetHint(SDL_HINT_APP_NAME, "Zelkaroo");
#ifndef _WIN32  // X11 and Wayland only; Windows finds the program by its file
    setenv("SDL_VIDEO_X11_WMCLASS", "zelkaroo", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zelkaroo", 0);
#endif
}

// Whether the player names SDL's video driver (SDL_VIDEODRIVER): it is
// theirs to choose.
bool PlayerChoseVideoDriver() {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && *asked;
}

// With no Wayland compositor to be found (no WAYLAND_DISPLAY that is a path,
// no WAYLAND_SOCKET, no XDG_RUNTIME_DIR to look in) SDL's Wayland driver
// cannot connect, and libwayland says so on standard error ("XDG_RUNTIME_DIR
// is invalid or not set") before the game's own line: there SDL tries its
// other drivers alone, in its own order.
void LeaveOutUnreachableWayland() {
#ifdef __linux__
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const char* named = std::getenv("WAYLAND_DISPLAY");
    if (set("WAYLAND_SOCKET") || set("XDG_RUNTIME_DIR") || (named && named[0] == '/')) return;
    std::string drivers;
    bool wayland = false;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name) continue;
        if (std::strcmp(name, "wayland") == 0) {
            wayland = true;
            continue;
        }
        if (!drivers.empty()) drivers += ',';  // (not "," + std::string: GCC 12 -O3 -Wrestrict)
        drivers += name;
    }
    if (wayland && !drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
#endif
}

// Whether SDL found a display to open a window on. Without one it falls back
// to drivers that draw nowhere, and the game would run unseen.
bool HaveRealDisplay(bool playerChose) {
    if (playerChose) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    for (const char* nowhere : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(driver, nowhere) == 0) return false;
    }
    return true;
}

bool OnX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

KeyMap MakeKeyMap(const HostOptions& options) {
    KeyMap map;
    std::string ignored;  // the lines were checked when the config file was read
    for (const auto& [what, with] : options.keyBindings) map.Bind(what, with, ignored);
    return map;
}

PadMap MakePadMap(const HostOptions& options) {
    PadMap map;
    std::string ignored;
    for (const auto& [what, with] : options.padBindings) map.Bind(what, with, ignored);
    return map;
}

class WindowHost final : public Host {
  public:
    explicit WindowHost(const HostOptions& options)
        : options_(options), keyRouter_(MakeKeyMap(options)), pause_(options.pauseWhenInactive) {}
    ~WindowHost() override {
        keepScreen_ = false;
        Shutdown();
    }

    bool Open();

    bool RealTime() const override { return true; }
    void Service() override;
    void WaitUntil(uint64_t untilNs) override;
    void AttachAudio(AudioSource* source) override;
    void Shutdown() override;
    bool KeepLastScreen() override;
    void HoldLastScreen() override;

  private:
    bool EndsTheHold(const SDL_Event& event);
    void PumpEvents(uint64_t now);
    void HandleEvent(const SDL_Event& event);
    void HandleKey(const SDL_KeyboardEvent& key);
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleText(const SDL_TextInputEvent& text);
    void FollowPadKeyboard();
    void ToggleFullscreen();
    void CoverDisplay();
    void TakeScreenshot();
    void FollowPause();
    void HoldWhilePaused();
    bool CursorOn(uint64_t now) const;
    bool PictureWaiting(uint64_t now);
    uint64_t NextBlinkNs(uint64_t now) const;
    void Present(uint64_t now);
    void SleepOrTakeEvent(uint64_t now, uint64_t wakeNs);
    void NoteFirstPictures();
    void ReportTiming();

    HostOptions options_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    bool sdlRunning_ = false;
    bool fullscreen_ = false;

    std::vector<uint32_t> pixels_, shownPixels_;
    int shownWidth_ = 0, shownHeight_ = 0;
    uint64_t shownGeneration_ = 0;
    bool shownCursor_ = false;
    bool pictureValid_ = false;    // something has been shown
    bool repaint_ = true;          // the window needs drawing even if the picture is the same
    bool waiting_ = false;         // a picture is waiting to be shown...
    uint64_t waitingSinceNs_ = 0;  // ...since then
    PresentBeat beat_;
    uint64_t lastPumpNs_ = 0;

    WindowKeyRouter keyRouter_;   // the config file's [keys]; F11, F12 and more are the window's
    uint32_t lastKeyDownMs_ = 0;  // SDL's time of the last key press that went to the game
    bool textInput_ = true;       // SDL's text input (on from the start on a desktop)

    // The Pause key and the window's focus hold the machine (HoldWhilePaused);
    // the window's marks ("Paused", a screenshot's note) lie over the picture
    // shown, never in it.
    PauseSwitch pause_;
    WindowMarks marks_;
    uint64_t shownMarks_ = 0;         // the marks' State the window was drawn with
    std::vector<uint32_t> composed_;  // the picture with the marks over it

    // Where the window is, to be written back to the config file at the end:
    // the place it had when last not fullscreen.
    void NoteWindowPlace();
    void NoteWindowChange(const SDL_WindowEvent& event);
    void RememberPlace();
    SDL_Rect place_{};
    int placeDisplay_ = 0;
    bool startFullscreen_ = false;
    bool remembered_ = false;

    bool audioTried_ = false;
    bool audioOpen_ = false;
    bool keepScreen_ = false;  // the farewell stays on the screen after Shutdown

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
    // SIGINT and SIGTERM are the machine's: it makes the game leave through
    // its farewell.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A fullscreen game that loses focus to another window stays where it is.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // On a desktop scaled to 150 % or 200 % the window is sized and placed in
    // the desktop's units and drawn in all of the display's pixels (with
    // SDL_WINDOW_ALLOW_HIGHDPI), never enlarged again by the desktop.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
    NameTheWindowClass();
    bool playerChose = PlayerChoseVideoDriver();
    if (!playerChose) LeaveOutUnreachableWayland();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "zelkaroo: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    if (!HaveRealDisplay(playerChose)) {
        SDL_Quit();
        return false;  // the machine says so and exits 69
    }
    sdlRunning_ = true;
#ifdef __linux__
    // The machine's waits end at their deadlines: the kernel's default slack
    // of 50 us on every sleep of this thread would only make them late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    GamepadsStart();
    SetPadMap(MakePadMap(options_));
    sdlStarted_ = Clock::now();

    // The window's display, size and place (window_place.h): by default the
    // largest whole multiple of 320x240 that fits on the desktop next to the
    // panels, centred; a remembered place only where it lies on a display.
    std::vector<WindowDisplay> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{0, 0, 0, 0}, usable{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) break;
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        displays.push_back(WindowDisplay{{bounds.x, bounds.y, bounds.w, bounds.h},
                                         {usable.x, usable.y, usable.w, usable.h}});
    }
    WindowRequest request;
    request.display = options_.display;
    request.width = options_.windowWidth;
    request.height = options_.windowHeight;
    request.placed = options_.windowPlaced;
    request.x = options_.windowX;
    request.y = options_.windowY;
    WindowPlace placed = PlaceWindow(displays, request);
    int display = placed.display;
    int width = placed.width, height = placed.height;
    int x = placed.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)) : placed.x;
    int y = placed.centred ? x : placed.y;
    fullscreen_ = options_.fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // A fullscreen start on X11 opens over the whole display (CoverDisplay
    // says why); the window's own place is kept for when it leaves.
    SDL_Rect opened{x, y, width, height};
    if (fullscreen_ && OnX11()) SDL_GetDisplayBounds(display, &opened);
    window_ = SDL_CreateWindow("Zelkaroo", opened.x, opened.y, opened.w, opened.h, flags);
    if (!window_) {
        std::fprintf(stderr, "zelkaroo: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, FrameWidth, FrameHeight);
    // Text input only while a pad asks for the on-screen keyboard: the game
    // reads keys, and a desktop's input method has nothing to compose.
    FollowPadKeyboard();
    SetWindowIcon(window_);
    windowCreated_ = Clock::now();
    // What the config file said (or would say) at the start: only what the
    // player changes in the game is written back.
    startFullscreen_ = fullscreen_;
    // A game that starts in fullscreen has the window it would have opened
    // to go back to.
    place_ = SDL_Rect{0, 0, width, height};
    if (placed.centred) {
        SDL_Rect bounds{0, 0, width, height};
        SDL_GetDisplayBounds(display, &bounds);
        place_.x = bounds.x + (bounds.w - width) / 2;
        place_.y = bounds.y + (bounds.h - height) / 2;
    } else {
        place_.x = x;
        place_.y = y;
    }
    placeDisplay_ = display;
    NoteWindowPlace();
    PresentSettings settings;
    settings.integerScale = options_.integerScale;
    settings.scaler = options_.scaler;
    presenter_ = CreatePresenter(window_, settings);  // black until the first picture
    if (!presenter_) {
        std::fprintf(stderr, "zelkaroo: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);

    int refreshHz = DefaultRefreshHz;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
        refreshHz = mode.refresh_rate;
    }
    beat_.Start(WallClockNs(), 1'000'000'000ULL / static_cast<unsigned>(refreshHz));
    // Keys are keys here; no text input, no input method popping up.
    SDL_StopTextInput();

    int w = 0, h = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &pixelsW, &pixelsH);
    char line[200];
    std::snprintf(
        line, sizeof line, "window size=%dx%d pixels=%dx%d presenter=%s vsync=%d refresh_hz=%d", w,
        h, pixelsW, pixelsH, presenter_->Name().c_str(), presenter_->VSync() ? 1 : 0, refreshHz);
    PaceNoteHost(line);
    windowOpened_ = Clock::now();
    return true;
}

void WindowHost::Service() {
    uint64_t now = WallClockNs();
    if (now - lastPumpNs_ >= PumpIntervalNs) PumpEvents(now);
    if (pause_.Paused()) HoldWhilePaused();
    // A machine that does not wait (or only for moments too short to cover a
    // present) is still shown, a refresh late.
    if (PictureWaiting(now) && now - waitingSinceNs_ >= beat_.PeriodNs()) Present(now);
}

void WindowHost::WaitUntil(uint64_t untilNs) {
    for (uint64_t now = WallClockNs(); now < untilNs; now = WallClockNs()) {
        if (now - lastPumpNs_ >= PumpIntervalNs) PumpEvents(now);
        // The close button, Alt+X in a replay or a signal: the machine is
        // leaving and waits no more.
        if (MachineLeaving()) return;
        // The machine's deadline has moved on by the pause: it asks again.
        if (pause_.Paused()) {
            HoldWhilePaused();
            return;
        }
        // A signal does not wake SDL's wait for an event: long waits (a
        // slow --frame-cost, a replay waiting for its next key) are slept a
        // slice at a time.
        uint64_t wake = std::min(untilNs, now + WaitSliceNs);
        if (PictureWaiting(now)) {
            bool onBeat = beat_.Due(now) && beat_.Covered(now, untilNs);
            if (onBeat || now - waitingSinceNs_ >= beat_.PeriodNs()) {
                Present(now);
                continue;
            }
            uint64_t start = beat_.StartFor(now);
            if (start > now) wake = std::min(wake, start);
        }
        if (CurrentVideoMode() == VideoMode::Text) wake = std::min(wake, NextBlinkNs(now));
        wake = std::min(wake, marks_.NextChangeNs(now));
        if (!firstContentShown_) waitedBeforeContent_ += nanoseconds(wake - now);
        SleepOrTakeEvent(now, wake);
    }
}

// Sleeps until wakeNs, or until an event comes, which is taken at once.
void WindowHost::SleepOrTakeEvent(uint64_t now, uint64_t wakeNs) {
    if (wakeNs <= now) return;
    if (wakeNs - now < EventWaitMinNs) {
        SleepUntilWall(wakeNs);
        return;
    }
    SDL_Event event;
    int ms = static_cast<int>((wakeNs - now) / 1'000'000) - 1;
    if (SDL_WaitEventTimeout(&event, ms) == 1) {
        HandleEvent(event);
        PumpEvents(WallClockNs());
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
    if (audioOpen_) CloseWindowAudio();
    audioOpen_ = false;
    if (keepScreen_) return;  // the window goes after HoldLastScreen
    if (window_ && !remembered_) RememberPlace();
    remembered_ = true;
    presenter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlRunning_) GamepadsStop();
    if (sdlRunning_) SDL_Quit();
    sdlRunning_ = false;
}

bool WindowHost::KeepLastScreen() {
    keepScreen_ = window_ != nullptr && options_.farewellMs != 0;
    return keepScreen_;
}

// The farewell stays on the screen, as the console's text stayed on a PC's
// screen when the game had ended, until the player has read it: a key, a
// click, a pad's button, the close button, a signal, or the time the player
// chose. The machine has stopped; the events are the window's alone (none
// goes to the machine's keyboard), and the picture is the last one the
// machine made, its cursor blinking on.
void WindowHost::HoldLastScreen() {
    if (keepScreen_) {
        uint64_t start = WallClockNs();
        uint64_t end = options_.farewellMs > 0
                           ? start + static_cast<uint64_t>(options_.farewellMs) * 1'000'000
                           : UINT64_MAX;
        bool done = false;
        // A signal comes as MachineLeaving (the machine's signals are still
        // caught); it does not wake SDL's wait, so the wait is sliced.
        for (uint64_t now = start; !done && now < end && !MachineLeaving(); now = WallClockNs()) {
            if (PictureWaiting(now)) Present(now);
            uint64_t wake = std::min(end, now + WaitSliceNs);
            if (CurrentVideoMode() == VideoMode::Text) wake = std::min(wake, NextBlinkNs(now));
            int ms = static_cast<int>((wake - now + 999'999) / 1'000'000);
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, std::max(ms, 1)) != 1) continue;
            do {
                done = EndsTheHold(event) || done;
            } while (SDL_PollEvent(&event));
        }
    }
    keepScreen_ = false;
    Shutdown();
}

bool WindowHost::EndsTheHold(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
            return true;
        case SDL_KEYDOWN: {
            // A fresh press of a key of its own: not Shift, Ctrl, Alt or the
            // logo key alone (Alt of Alt+Tab, away to another window), not
            // the repeats of a key held since the game.
            SDL_Scancode key = event.key.keysym.scancode;
            bool modifier =
                (key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI) || key == SDL_SCANCODE_MODE;
            return event.key.repeat == 0 && !modifier;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return true;
                default:
                    NoteWindowChange(event.window);
                    break;
            }
            return false;
        default:
            return false;
    }
}

void WindowHost::PumpEvents(uint64_t now) {
    lastPumpNs_ = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    PadTypingStep(now);
}

void WindowHost::HandleEvent(const SDL_Event& event) {
    // A paused game takes no buttons and no typed text either (the pads
    // forgot theirs when it stopped); a pad plugged in or out is still noted.
    bool padInput = event.type == SDL_CONTROLLERBUTTONDOWN ||
                    event.type == SDL_CONTROLLERBUTTONUP ||
                    event.type == SDL_CONTROLLERAXISMOTION || event.type == SDL_TEXTINPUT;
    if (padInput && pause_.Paused()) return;
    if (GamepadEvent(event)) {
        FollowPadKeyboard();
        return;
    }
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
        case SDL_TEXTINPUT:
            HandleText(event.text);
            break;
        default:
            break;
    }
}

void WindowHost::HandleKey(const SDL_KeyboardEvent& key) {
    SDL_Scancode scancode = key.keysym.scancode;
    bool down = key.state == SDL_PRESSED;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    PcKey pc;
    switch (keyRouter_.Route(scancode, key.keysym.sym, down, key.repeat != 0, alt, pc)) {
        case WindowKeyUse::ToggleFullscreen:
            ToggleFullscreen();
            return;
        case WindowKeyUse::Drop:
            return;
        case WindowKeyUse::Screenshot:
            TakeScreenshot();
            return;
        case WindowKeyUse::Pause:
            pause_.KeyPressed();
            FollowPause();
            return;
        case WindowKeyUse::Game:
            break;
    }
    // A paused game takes no keys: it let go of every key when it stopped.
    // Alt+X still leaves it at once, as the close button does.
    if (pause_.Paused()) {
        if (down && alt && pc.make == Set1::X.make && !pc.extended && !QuitRequested())
            RequestQuit();
        return;
    }
    // A repeat of a held key sends its make code again, as the keyboard's
    // typematic repeat does.
    if (down) lastKeyDownMs_ = key.timestamp;
    HostKey(pc.make, pc.extended, down);
}

// The pad's on-screen keyboard comes out and goes away as the pad asks
// (a Steam Deck shows its own keyboard while SDL's text input is on).
void WindowHost::FollowPadKeyboard() {
    bool wanted = PadKeyboardWanted();
    if (wanted == textInput_) return;
    textInput_ = wanted;
    if (wanted)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// Text from the on-screen keyboard. A keyboard that sends keys gives its
// text too, at the moment of the key press; that key went to the game
// already, and its text is not typed again.
void WindowHost::HandleText(const SDL_TextInputEvent& text) {
    if (text.timestamp == lastKeyDownMs_) return;
    PadTypeText(text.text);
}

// The window moved, changed size or was uncovered: its place is noted and
// the picture drawn again (in play and in the farewell's hold alike).
void WindowHost::NoteWindowChange(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            NoteWindowPlace();
            repaint_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
            repaint_ = true;
            break;
        default:
            break;
    }
}

void WindowHost::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The keyboard would never tell us about keys let go elsewhere.
            ReleaseAllKeys();
            keyRouter_.Forget();
            PadsForget();
            pause_.FocusLost();
            FollowPause();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            pause_.FocusGained();
            FollowPause();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
            NoteWindowChange(event);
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
    // The place is the frame's: a window manager puts the frame where the
    // window is opened or moved to, and the inside lies below its title bar.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        now.x -= left;
        now.y -= top;
    }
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
                     TerminalSafe(options_.configPath).c_str(), why.c_str());
}

void WindowHost::ToggleFullscreen() {
    if (!fullscreen_) NoteWindowPlace();
    fullscreen_ = !fullscreen_;
    if (fullscreen_) CoverDisplay();
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Out of fullscreen, the window goes back where the player had it (or
    // where it was to open, for a game that started in fullscreen), whatever
    // the desktop restores.
    if (!fullscreen_ && place_.w > 0) {
        SDL_SetWindowSize(window_, place_.w, place_.h);
        SDL_SetWindowPosition(window_, place_.x, place_.y);
    }
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    repaint_ = true;
}

// On X11, SDL's fullscreen asks the window manager for it and takes the
// display's size for the window's at once. With no window manager nobody
// sizes the window: the picture, drawn for the whole display, was cut to the
// window's old size, its right and bottom missing. So the window first
// covers its display itself: with no window manager that is its fullscreen;
// a window manager makes it fullscreen as it always did (and the window's
// place to go back to was noted before).
void WindowHost::CoverDisplay() {
    if (!OnX11()) return;
    int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect bounds{0, 0, 0, 0};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
}

// The picture on the screen now (text cursor and all), into the pictures
// folder, exactly as the machine made it (320x200, or the 720x400 text screen).
void WindowHost::TakeScreenshot() {
    std::vector<uint32_t> pixels = shownPixels_;
    int width = shownWidth_, height = shownHeight_;
    if (!pictureValid_) RenderScreen(pixels, width, height);
    std::string saved, error;
    if (SaveScreenshot(options_.screenshotDir, pixels.data(), width, height, options_.scaler, saved,
                       error)) {
        std::fprintf(stderr, "zelkaroo: screenshot %s\n", TerminalSafe(saved).c_str());
    } else {
        // The game plays on; the run ends with ExitCannotWrite.
        NoteOutputFailed("zelkaroo: no screenshot: " + TerminalSafe(error));
    }
    marks_.Note(ScreenshotNote(saved, error), WallClockNs());
}

// The machine stops at once (machine time, sound and all) where it is paused,
// and the keys held go up, as when the window loses the keyboard.
void WindowHost::FollowPause() {
    bool paused = pause_.Paused();
    if (paused == marks_.Paused()) return;
    marks_.SetPaused(paused);
    if (!paused) return;
    ReleaseAllKeys();
    keyRouter_.Forget();
    PadsForget();
}

// Inside Service or WaitUntil, on the machine's thread: while the game is
// paused the machine does nothing at all. The window shows the picture it
// stopped at with the "Paused" mark, takes its events (the Pause key, the
// focus coming back, the close button, a screenshot) and sleeps between
// them; then the machine's clock is told how long it stood still.
void WindowHost::HoldWhilePaused() {
    uint64_t start = WallClockNs();
    if (audioOpen_) PauseWindowAudio(true);
    while (pause_.Paused() && !MachineLeaving()) {
        uint64_t now = WallClockNs();
        if (PictureWaiting(now)) Present(now);
        uint64_t wake = std::min(now + WaitSliceNs, marks_.NextChangeNs(now));
        if (CurrentVideoMode() == VideoMode::Text) wake = std::min(wake, NextBlinkNs(now));
        SleepOrTakeEvent(now, std::max(wake, now + EventWaitMinNs));
        PumpEvents(WallClockNs());
    }
    if (audioOpen_) PauseWindowAudio(false);
    // Leaving (the close button, a signal): the way out runs unpaused.
    if (MachineLeaving()) {
        pause_ = PauseSwitch(options_.pauseWhenInactive);
        marks_.SetPaused(false);
    }
    MachineHeldFor(WallClockNs() - start);
}

bool WindowHost::CursorOn(uint64_t now) const {
    return CurrentVideoMode() == VideoMode::Text &&
           (now - ProgramStartNs) / CursorBlinkPhaseNs % 2 == 0;
}

uint64_t WindowHost::NextBlinkNs(uint64_t now) const {
    uint64_t phase = (now - ProgramStartNs) / CursorBlinkPhaseNs + 1;
    return ProgramStartNs + phase * CursorBlinkPhaseNs;
}

// Something to show: the machine changed the display, the text cursor
// blinked, or the window needs drawing. Nobody sees a minimised window; it is
// brought up to date when it is restored.
bool WindowHost::PictureWaiting(uint64_t now) {
    bool changed = DisplayGeneration() != shownGeneration_ || CursorOn(now) != shownCursor_ ||
                   marks_.State(now) != shownMarks_ || !pictureValid_ || repaint_;
    if (changed && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) changed = false;
    if (changed && !waiting_) waitingSinceNs_ = now;
    waiting_ = changed;
    return changed;
}

// Converts the machine's picture and shows it, unless it is the one on the
// screen already (the machine rewrote display memory with the same bytes).
void WindowHost::Present(uint64_t now) {
    waiting_ = false;
    shownGeneration_ = DisplayGeneration();
    shownCursor_ = CursorOn(now);
    uint64_t marks = marks_.State(now);
    bool marksChanged = marks != shownMarks_;
    shownMarks_ = marks;
    int width = 0, height = 0;
    RenderScreen(pixels_, width, height, shownCursor_);
    if (width <= 0 || height <= 0 || pixels_.size() < size_t(width) * size_t(height)) return;
    bool same =
        pictureValid_ && width == shownWidth_ && height == shownHeight_ && pixels_ == shownPixels_;
    if (same && !repaint_ && !marksChanged) {
        PaceNoteShownUnchanged();
        return;
    }
    // The marks go over a copy: the picture kept (for a screenshot) is the
    // machine's own.
    const uint32_t* picture = pixels_.data();
    if (marks_.Compose(picture, width, height, now, composed_)) picture = composed_.data();
    bool shown = presenter_->Show(picture, width, height, repaint_);
    uint64_t end = WallClockNs();
    beat_.Presented(now, end, presenter_->VSync());
    if (!shown) return;
    PaceNotePresent();
    repaint_ = false;
    if (timing_ && !firstContentShown_) {
        pictureHasContent_ = std::any_of(pixels_.begin(), pixels_.begin() + width * height,
                                         [](uint32_t p) { return p != 0xFF000000; });
    }
    shownPixels_.swap(pixels_);
    shownWidth_ = width;
    shownHeight_ = height;
    pictureValid_ = true;
    NoteFirstPictures();
}

void WindowHost::NoteFirstPictures() {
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
    auto ms = [](nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto startWallNs =
        std::chrono::duration_cast<nanoseconds>(ProgramStartWall.time_since_epoch()).count();
    std::fprintf(stderr,
                 "zelkaroo: timing: renderer %s; host created %.1f ms, SDL video %.1f ms, "
                 "window %.1f ms, renderer %.1f ms, audio %.1f ms; first picture %.1f ms; "
                 "first non-black picture %.1f ms, of it %.1f ms waits of the machine; "
                 "wall clock at start %lld ns\n",
                 presenter_->Name().c_str(), MsSince(ProgramStart, openStarted_),
                 MsSince(openStarted_, sdlStarted_), MsSince(sdlStarted_, windowCreated_),
                 MsSince(windowCreated_, windowOpened_), ms(audioOpening_),
                 MsSince(ProgramStart, firstPicture_), MsSince(ProgramStart, firstContent_),
                 ms(waitedBeforeContent_), static_cast<long long>(startWallNs));
}

}  // namespace

void SetWindowProgramStart(const WindowProgramStart& start) {
    ProgramStart = Clock::time_point(nanoseconds(start.steadyNs));
    ProgramStartWall = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            nanoseconds(start.systemNs)));
    ProgramStartNs = start.wallClockNs;
}

std::unique_ptr<Host> CreateWindowHost(const HostOptions& options) {
    auto host = std::make_unique<WindowHost>(options);
    if (!host->Open()) return nullptr;
    return host;
}

void CloseWindowFromOutside() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}
