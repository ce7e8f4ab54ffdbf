// SPDX-License-Identifier: MIT
// When the window holds the game: the player's Pause key, and the window
// losing the keyboard to another one (unless pause-when-inactive = no).
// Either holds it; the Pause key lets go of both, and the window's coming
// back lets go of what its going away did, not of the player's own pause.
#pragma once

class PauseSwitch {
  public:
    explicit PauseSwitch(bool whenInactive = true) : whenInactive_(whenInactive) {}

    // A fresh press of the Pause key: pauses a running game, resumes a
    // paused one, whatever paused it.
    void KeyPressed() {
        bool resume = Paused();
        byKey_ = !resume;
        if (resume) byFocus_ = false;
    }
    void FocusLost() {
        if (whenInactive_) byFocus_ = true;
    }
    void FocusGained() { byFocus_ = false; }

    bool Paused() const { return byKey_ || byFocus_; }

  private:
    bool whenInactive_;
    bool byKey_ = false, byFocus_ = false;
};
