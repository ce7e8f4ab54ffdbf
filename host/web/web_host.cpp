// SPDX-License-Identifier: MIT
// The page's side of the machine. host/web/zelkaroo-page.js owns the canvas,
// the key listeners and the sound device; this file asks it for keys, hands
// it finished pictures and waits on its event loop.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "host/common/gamepad.h"
#include "host/common/scale.h"
#include "pc/pace_report.h"

namespace {

// The VGA blinks the text cursor every 16 frames of its 70.086 Hz refresh.
constexpr uint64_t CursorBlinkPhaseNs = 16 * 1'000'000'000ULL * 1000 / 70086;
// Keys are taken at most this often; the machine may poll far more often.
constexpr uint64_t PumpIntervalNs = 1'000'000;
// The browser draws at the display's refresh, most often 60 Hz.
constexpr uint64_t RefreshNs = 1'000'000'000 / 60;

// The page keeps the keys the player pressed in a queue: each is the make
// code, 0x100 when E0h comes first, 0x200 when the key went down; -1 when the
// queue is empty.
EM_JS(int, WebTakeKey, (), { return Module.zelkaroo.takeKey(); });
// Whether the page has drawn since the last picture it was given (one
// animation frame of the browser has passed).
EM_JS(int, WebFrameDue, (), { return Module.zelkaroo.frameDue() ? 1 : 0; });
// The player left the page or its keyboard: every held key goes up.
EM_JS(int, WebFocusLost, (), { return Module.zelkaroo.takeFocusLost() ? 1 : 0; });
// The page wants the run to end: the player dropped a disc on it.
EM_JS(int, WebQuitRequested, (), { return Module.zelkaroo.quitRequested() ? 1 : 0; });
// The stage the game shows now (GameStage), whenever it changes: the page
// fits its taps to it.
EM_JS(void, WebStageBegins, (int stage), { Module.zelkaroo.stageBegins(stage); });
// The pads of the Gamepad API in its standard mapping, WebPadInts numbers
// each (see WebPad).
EM_JS(void, WebReadPads, (int32_t * out, int pads, int ints),
      { Module.zelkaroo.readPads(out, pads, ints); });
// A picture of RGBA bytes for the canvas.
EM_JS(void, WebShowPicture, (const uint8_t* rgba, int width, int height),
      { Module.zelkaroo.showPicture(rgba, width, height); });
// The scaler the player asked for ("sharp", "nearest" or "crt"): the page
// draws the enlarged picture itself.
EM_JS(void, WebUseScaler, (const char* name), { Module.zelkaroo.useScaler(UTF8ToString(name)); });
// Gives the page's event loop the turn for about `ms` milliseconds, or (with
// `untilFrame`) until the browser's next animation frame if that comes first.
EM_ASYNC_JS(void, WebYield, (double ms, int untilFrame),
            { await Module.zelkaroo.wait(ms, untilFrame); });
// The page is out of sight (another tab, a minimised browser).
EM_JS(int, WebPageHidden, (), { return document.hidden ? 1 : 0; });

// Pads are looked at this often (the browser updates them with its frames).
constexpr uint64_t PadIntervalNs = 4'000'000;
constexpr int WebPads = 4;
// The standard mapping's buttons, by index, as the desktop's pads name them;
// 6 and 7 are the triggers, read as axes.
constexpr int WebPadButtons = 17;
constexpr std::array<PadButton, WebPadButtons> StandardButtons = {PadButton::A,
                                                                  PadButton::B,
                                                                  PadButton::X,
                                                                  PadButton::Y,
                                                                  PadButton::LeftShoulder,
                                                                  PadButton::RightShoulder,
                                                                  PadButton::LeftTrigger,
                                                                  PadButton::RightTrigger,
                                                                  PadButton::Back,
                                                                  PadButton::Start,
                                                                  PadButton::LeftStick,
                                                                  PadButton::RightStick,
                                                                  PadButton::DpadUp,
                                                                  PadButton::DpadDown,
                                                                  PadButton::DpadLeft,
                                                                  PadButton::DpadRight,
                                                                  PadButton::Guide};
constexpr std::array<PadAxis, 4> StandardAxes = {PadAxis::LeftX, PadAxis::LeftY, PadAxis::RightX,
                                                 PadAxis::RightY};
// One pad: connected (0/1), the buttons (0/1; the triggers 0..32767), the
// axes (-32768..32767, growing right and down as the desktop's do).
struct WebPad {
    int32_t connected = 0;
    std::array<int32_t, WebPadButtons> buttons{};
    std::array<int32_t, StandardAxes.size()> axes{};
};
constexpr int WebPadInts = static_cast<int>(sizeof(WebPad) / sizeof(int32_t));
static_assert(sizeof(WebPad) == (1 + WebPadButtons + StandardAxes.size()) * sizeof(int32_t));

class WebHost final : public Host {
  public:
    WebHost(int volume, Scaler scaler) : volume_(volume) {
        PaceNoteHost("browser canvas");
        PadsReset();
        WebUseScaler(scaler == Scaler::Crt       ? "crt"
                     : scaler == Scaler::Nearest ? "nearest"
                                                 : "sharp");
    }

    bool RealTime() const override { return true; }

    // A machine that does not wait (or only for moments) is still shown, a
    // refresh late; otherwise pictures go to the page inside the waits.
    void Service() override {
        uint64_t now = WallClockNs();
        if (now - lastPumpNs_ < PumpIntervalNs) return;
        lastPumpNs_ = now;
        TakeKeys();
        HeldWhileHidden();
        if (PictureWaiting(now) && now - waitingSinceNs_ >= RefreshNs) Present(now);
    }

    // untilNs is the wall clock's time of the machine's deadline.
    void WaitUntil(uint64_t untilNs) override {
        for (uint64_t now = WallClockNs(); now < untilNs; now = WallClockNs()) {
            lastPumpNs_ = now;
            TakeKeys();
            // Alt+X in a replay, or the page asked the game to leave.
            if (MachineLeaving()) return;
            // The machine's deadline has moved on by the pause: it asks again.
            if (HeldWhileHidden()) return;
            bool waiting = PictureWaiting(now);
            if (waiting && WebFrameDue()) {
                Present(now);
                waiting = false;
            }
            // Drawing takes time: the deadline may have passed meanwhile
            // (an unsigned difference would then ask for a wait of years).
            now = WallClockNs();
            if (now >= untilNs) break;
            // A slice at a time, so that the page's keys are looked at
            // during a long wait (a slow frame cost, a replay's next key).
            uint64_t slice = std::min<uint64_t>(untilNs - now, 50'000'000);
            WebYield(static_cast<double>(slice) / 1e6, waiting ? 1 : 0);
        }
    }

    void AttachAudio(AudioSource* source) override { WebAttachAudio(source, volume_); }

    void Shutdown() override { WebAttachAudio(nullptr, volume_); }

  private:
    // A page out of sight holds the game, as the window does without the
    // keyboard: nothing of the machine runs until it is seen again (the
    // page suspends its sound meanwhile), and machine time stands still.
    bool HeldWhileHidden() {
        if (!WebPageHidden()) return false;
        uint64_t start = WallClockNs();
        while (WebPageHidden() && !MachineLeaving()) WebYield(100, 0);
        MachineHeldFor(WallClockNs() - start);
        return true;
    }

    void TakeKeys() {
        if (WebFocusLost()) {
            ReleaseAllKeys();
            PadsForget();  // a button still held must be pressed anew
        }
        if (!QuitRequested() && WebQuitRequested()) RequestQuit();
        for (int key = WebTakeKey(); key >= 0; key = WebTakeKey()) {
            HostKey(static_cast<uint8_t>(key & 0x7F), (key & 0x100) != 0, (key & 0x200) != 0);
        }
        TakePads();
        if (GameStage stage = CurrentGameStage(); stage != stage_) {
            stage_ = stage;
            WebStageBegins(static_cast<int>(stage));
        }
    }

    // Only what changed since the last look goes to the mapping, as the
    // desktop's pad events do.
    void TakePads() {
        uint64_t now = WallClockNs();
        if (now - lastPadsNs_ < PadIntervalNs) return;
        lastPadsNs_ = now;
        std::array<WebPad, WebPads> pads{};
        WebReadPads(&pads[0].connected, WebPads, WebPadInts);
        for (int p = 0; p < WebPads; ++p) {
            WebPad& was = pads_[p];
            const WebPad& is = pads[p];
            if (!is.connected) {
                if (was.connected) PadRemoved(p);
                was = WebPad{};
                continue;
            }
            for (int b = 0; b < WebPadButtons; ++b) {
                if (is.buttons[b] == was.buttons[b]) continue;
                if (StandardButtons[b] == PadButton::LeftTrigger)
                    PadAxisMoved(p, PadAxis::LeftTrigger, is.buttons[b]);
                else if (StandardButtons[b] == PadButton::RightTrigger)
                    PadAxisMoved(p, PadAxis::RightTrigger, is.buttons[b]);
                else
                    PadButtonChanged(p, StandardButtons[b], is.buttons[b] != 0);
            }
            for (size_t a = 0; a < StandardAxes.size(); ++a)
                if (is.axes[a] != was.axes[a]) PadAxisMoved(p, StandardAxes[a], is.axes[a]);
            was = is;
        }
    }

    // In text mode the cursor blinks on its own, without the machine
    // changing anything.
    bool CursorOn(uint64_t now) const {
        return CurrentVideoMode() == VideoMode::Text && (now / CursorBlinkPhaseNs) % 2 == 0;
    }

    bool PictureWaiting(uint64_t now) {
        bool waiting =
            !shown_ || DisplayGeneration() != shownGeneration_ || CursorOn(now) != shownCursor_;
        if (waiting && !waitingSince_) waitingSinceNs_ = now;
        waitingSince_ = waiting;
        return waiting;
    }

    void Present(uint64_t now) {
        shownGeneration_ = DisplayGeneration();
        shownCursor_ = CursorOn(now);
        shown_ = true;
        waitingSince_ = false;
        int width = 0, height = 0;
        RenderScreen(pixels_, width, height, shownCursor_);
        // 0xFFRRGGBB to the canvas's bytes R, G, B, A.
        for (uint32_t& p : pixels_) p = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
        WebShowPicture(reinterpret_cast<const uint8_t*>(pixels_.data()), width, height);
        PaceNotePresent();
    }

    std::vector<uint32_t> pixels_;
    uint64_t shownGeneration_ = 0;
    bool shownCursor_ = false;
    bool shown_ = false;
    bool waitingSince_ = false;
    uint64_t waitingSinceNs_ = 0;
    uint64_t lastPumpNs_ = 0;
    uint64_t lastPadsNs_ = 0;
    std::array<WebPad, WebPads> pads_{};
    GameStage stage_ = GameStage::Other;
    int volume_ = 100;
};

}  // namespace

std::unique_ptr<Host> CreateWebHost(const HostOptions& options) {
    return std::make_unique<WebHost>(options.musicVolume, options.scaler);
}

// The CRT look's weights for the page: scale.h's, of a flat grey picture of
// pictureWidth x pictureHeight on width x height (128 is a weight of 1), as
// RGBA bytes; they stay until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* WebCrtWeights(int pictureWidth, int pictureHeight,
                                                             int width, int height) {
    static std::vector<uint32_t> weights;
    if (pictureWidth <= 0 || pictureHeight <= 0 || width <= 0 || height <= 0) return nullptr;
    std::vector<uint32_t> flat(
        static_cast<size_t>(pictureWidth) * static_cast<size_t>(pictureHeight), 0xFF808080u);
    weights.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    ScaleCrt({flat.data(), pictureWidth, pictureHeight},
             {weights.data(), width, height, static_cast<size_t>(width)}, 0, height);
    // 0xFFRRGGBB to the canvas's bytes R, G, B, A.
    for (uint32_t& p : weights) p = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
    return reinterpret_cast<const uint8_t*>(weights.data());
}
