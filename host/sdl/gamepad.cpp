// SPDX-License-Identifier: MIT
// SDL's game controllers into the key mapping: each connected controller gets
// a slot; its button, stick and trigger events go to host/common/gamepad.cpp.
#include "host/sdl/gamepad.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <iterator>

#include "host/common/gamepad.h"

namespace {

// The index into both arrays is the slot number that the key mapping is given. A null pointer
// marks a free slot; the id beside it is then stale, so SlotOf tests the pointer before it
// compares ids.
std::array<SDL_GameController*, MaxPads> Controllers{};
std::array<SDL_JoystickID, MaxPads> Ids{};
// Set only once SDL's subsystem has come up, so that GamepadsStop never quits a subsystem whose
// start failed.
bool Started = false;

int SlotOf(SDL_JoystickID id) {
    for (int i = 0; i < MaxPads; ++i)
        if (Controllers[i] && Ids[i] == id) return i;
    return -1;
}

// Takes a position in SDL's current device list, which can shift as pads come and go, and stores
// the instance id, which later events carry. With every slot taken the loop runs out and the pad
// stays unopened.
void Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (SlotOf(id) >= 0) return;  // already open (the start lists pads once more)
    for (int i = 0; i < MaxPads; ++i) {
        if (Controllers[i]) continue;
        Controllers[i] = SDL_GameControllerOpen(deviceIndex);
        if (!Controllers[i]) return;
        Ids[i] = id;
        return;
    }
}

// A pad that never got a slot is ignored here. The slot is free again before the key mapping hears
// of the removal.
void Close(SDL_JoystickID id) {
    int slot = SlotOf(id);
    if (slot < 0) return;
    SDL_GameControllerClose(Controllers[slot]);
    Controllers[slot] = nullptr;
    PadRemoved(slot);
}

// The virtual pad of the tests.
SDL_Joystick* Virtual = nullptr;

// SDL's buttons and axes in the order of PadButton and PadAxis.
constexpr SDL_GameControllerButton Buttons[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr SDL_GameControllerAxis Axes[] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

// The position in Buttons is the PadButton value: SDL's START is 6 but sits at index 5, so it
// becomes PadButton 5. A button outside the table gives false and leaves the output unwritten.
bool ButtonOf(uint8_t sdlButton, PadButton& button) {
    for (size_t i = 0; i < std::size(Buttons); ++i) {
        if (Buttons[i] == sdlButton) {
            button = static_cast<PadButton>(i);
            return true;
        }
    }
    return false;
}

bool AxisOf(uint8_t sdlAxis, PadAxis& axis) {
    for (size_t i = 0; i < std::size(Axes); ++i) {
        if (Axes[i] == sdlAxis) {
            axis = static_cast<PadAxis>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

void GamepadsStart() {
    PadsReset();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "zelkaroo: no game controllers: %s\n", SDL_GetError());
        return;
    }
    Started = true;
    // Pads already plugged in also arrive as SDL_CONTROLLERDEVICEADDED.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
}

// Controllers are closed while their subsystem still runs, and a second call returns at once.
void GamepadsStop() {
    if (!Started) return;
    for (int i = 0; i < MaxPads; ++i) {
        if (Controllers[i]) SDL_GameControllerClose(Controllers[i]);
        Controllers[i] = nullptr;
    }
    PadsReset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    Started = false;
}

bool GamepadEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For this event `which` is a device index; in the other controller events it is an
            // instance id.
            Open(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(event.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            PadButton button;
            int slot = SlotOf(event.cbutton.which);
            // The slot test and the lookup must both pass before `button` is read, as it starts
            // uninitialised. An event that fails them still counts as handled.
            if (slot >= 0 && ButtonOf(event.cbutton.button, button))
                PadButtonChanged(slot, button, event.cbutton.state == SDL_PRESSED);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            PadAxis axis;
            int slot = SlotOf(event.caxis.which);
            if (slot >= 0 && AxisOf(event.caxis.axis, axis))
                PadAxisMoved(slot, axis, event.caxis.value);
            return true;
        }
        default:
            return false;
    }
}

bool PlugVirtualGamepad() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    // One low bit for each axis: six axes give (1 << 6) - 1 = 63.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "zelkaroo test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    // This handle only feeds input in; the pad gets its slot separately, when GamepadsPump takes
    // its added event.
    Virtual = SDL_JoystickOpen(index);
    return Virtual != nullptr;
}

// Searches ButtonOf backwards by trying each SDL button number until the mapped value matches.
void SetVirtualGamepadButton(PadButton button, bool down) {
    for (uint8_t b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        PadButton mapped;
        if (ButtonOf(b, mapped) && mapped == button)
            SDL_JoystickSetVirtualButton(Virtual, b, down ? SDL_PRESSED : SDL_RELEASED);
    }
}

void SetVirtualGamepadStick(int value) {
    SDL_JoystickSetVirtualAxis(Virtual, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(value));
}

void UnplugVirtualGamepad() {
    if (!Virtual) return;
    // The id must be read before the handle is closed. It then finds the pad's present device
    // index, which detaching asks for.
    SDL_JoystickID id = SDL_JoystickInstanceID(Virtual);
    SDL_JoystickClose(Virtual);
    Virtual = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
}

// Empties the whole queue, so events that are not a controller's are dropped too.
void GamepadsPump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) GamepadEvent(event);
}
