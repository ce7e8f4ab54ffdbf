// SPDX-License-Identifier: MIT
// The page's side of the machine. host/web/zelkaroo-page.js owns the canvas,
// the key listeners and the sound device; this file asks it for keys, hands
// it finished pictures and waits on its event loop.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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
// A picture of RGBA bytes for the canvas.
EM_JS(void, WebShowPicture, (const uint8_t* rgba, int width, int height),
      { Module.zelkaroo.showPicture(rgba, width, height); });
// Gives the page's event loop the turn for about `ms` milliseconds, or (with
// `untilFrame`) until the browser's next animation frame if that comes first.
EM_ASYNC_JS(void, WebYield, (double ms, int untilFrame),
            { await Module.zelkaroo.wait(ms, untilFrame); });

class WebHost final : public Host {
  public:
    explicit WebHost(int volume) : volume_(volume) { PaceNoteHost("browser canvas"); }

    bool RealTime() const override { return true; }

    // A machine that does not wait (or only for moments) is still shown, a
    // refresh late; otherwise pictures go to the page inside the waits.
    void Service() override {
        uint64_t now = WallClockNs();
        if (now - lastPumpNs_ < PumpIntervalNs) return;
        lastPumpNs_ = now;
        TakeKeys();
        if (PictureWaiting(now) && now - waitingSinceNs_ >= RefreshNs) Present(now);
    }

    // untilNs is the wall clock's time of the machine's deadline.
    void WaitUntil(uint64_t untilNs) override {
        for (uint64_t now = WallClockNs(); now < untilNs; now = WallClockNs()) {
            lastPumpNs_ = now;
            TakeKeys();
            // Alt+X in a replay, or the page asked the game to leave.
            if (MachineLeaving()) return;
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
    void TakeKeys() {
        if (WebFocusLost()) ReleaseAllKeys();
        if (!QuitRequested() && WebQuitRequested()) RequestQuit();
        for (int key = WebTakeKey(); key >= 0; key = WebTakeKey()) {
            HostKey(static_cast<uint8_t>(key & 0x7F), (key & 0x100) != 0, (key & 0x200) != 0);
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
    int volume_ = 100;
};

}  // namespace

std::unique_ptr<Host> CreateWebHost(const MachineOptions& options) {
    return std::make_unique<WebHost>(options.musicVolume);
}
