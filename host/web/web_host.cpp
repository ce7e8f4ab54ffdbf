// The page's side of the machine. host/web/zelkaroo-page.js owns the canvas,
// the key listeners and the sound device; this file asks it for keys, hands
// it finished pictures and waits on its event loop.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// The VGA blinks the text cursor every 16 frames of its 70.086 Hz refresh.
constexpr nanoseconds CursorBlinkPhase = nanoseconds(16 * 1'000'000'000LL * 1000 / 70086);
// Keys are taken at most this often; the machine may poll far more often.
constexpr nanoseconds PumpInterval = std::chrono::milliseconds(1);

const Clock::time_point ProgramStart = Clock::now();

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
// A picture of RGBA bytes for the canvas.
EM_JS(void, WebShowPicture, (const uint8_t* rgba, int width, int height),
      { Module.zelkaroo.showPicture(rgba, width, height); });
// Gives the page's event loop the turn for about `ms` milliseconds.
EM_ASYNC_JS(void, WebYield, (double ms), { await Module.zelkaroo.wait(ms); });

class WebHost final : public Host {
  public:
    explicit WebHost(int volume) : volume_(volume) {}

    bool RealTime() const override { return true; }

    void Service() override {
        auto now = Clock::now();
        if (now - lastPump_ < PumpInterval) return;
        lastPump_ = now;
        TakeKeys();
        PresentIfDue(now);
    }

    void WaitUntil(uint64_t untilNs) override {
        for (uint64_t now = MachineTimeNs(); now < untilNs; now = MachineTimeNs()) {
            WebYield(static_cast<double>(untilNs - now) / 1e6);
            auto wall = Clock::now();
            lastPump_ = wall;
            TakeKeys();
            PresentIfDue(wall);
        }
    }

    void AttachAudio(AudioSource* source) override { WebAttachAudio(source, volume_); }

    void Shutdown() override { WebAttachAudio(nullptr, volume_); }

  private:
    void TakeKeys() {
        if (WebFocusLost()) ReleaseAllKeys();
        if (!QuitRequested() && WebQuitRequested()) RequestQuit();
        for (int key = WebTakeKey(); key >= 0; key = WebTakeKey()) {
            HostKey(static_cast<uint8_t>(key & 0x7F), (key & 0x100) != 0, (key & 0x200) != 0);
        }
    }

    void PresentIfDue(Clock::time_point now) {
        bool cursor = CurrentVideoMode() == VideoMode::Text &&
                      (now - ProgramStart) / CursorBlinkPhase % 2 == 0;
        bool changed = DisplayGeneration() != shownGeneration_ || cursor != shownCursor_ || !shown_;
        if (!changed || !WebFrameDue()) return;
        shownGeneration_ = DisplayGeneration();
        shownCursor_ = cursor;
        shown_ = true;
        int width = 0, height = 0;
        RenderScreen(pixels_, width, height, cursor);
        // 0xFFRRGGBB to the canvas's bytes R, G, B, A.
        for (uint32_t& p : pixels_) p = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
        WebShowPicture(reinterpret_cast<const uint8_t*>(pixels_.data()), width, height);
    }

    std::vector<uint32_t> pixels_;
    uint64_t shownGeneration_ = 0;
    bool shownCursor_ = false;
    bool shown_ = false;
    Clock::time_point lastPump_{};
    int volume_ = 100;
};

}  // namespace

std::unique_ptr<Host> CreateWebHost(const MachineOptions& options) {
    return std::make_unique<WebHost>(options.musicVolume);
}
