// SPDX-License-Identifier: MIT
// The window's keyboard map (see keymap.h for the rules of [keys]).
#include "host/common/keymap.h"

#include <strings.h>

#include <vector>

namespace {

// Keeps what each host key gives in two tables indexed by PcKey::Index(): plain_ for the key alone
// and alt_ for the key with Alt. The constructor fills in the defaults, Bind applies one config
// line at a time, and WithAlt and Describe read the result. Bind tries its changes on a copy, so a
// refused line changes nothing. The explicit_ tables mark keys that a line has given away, so the
// order of the lines matters: a later one cannot take such a key for something else.
constexpr PcKey F11{0x57, false}, F12{0x58, false}, PrintScreen{0x37, true};
constexpr PcKey Enter{0x1C, false}, KPEnter{0x1C, true};

// The value that takes every key away from a target.
constexpr std::string_view NoKeys = "none";

struct KeyWord {
    PcKey key;
    bool alt = false;
};

// 'text', quoted for a message.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

bool SameWord(std::string_view a, std::string_view b) {
    // The lengths are compared first, as a string_view need not end in a zero and strncasecmp must
    // stay within both.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The words are views into `text`, which must outlive them. An empty text, or one of separators
// only, gives an empty list.
std::vector<std::string_view> SplitKeys(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t') ++i;
        // Separators at the end of the text leave an empty word here, which is dropped.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool ParseKeyWord(std::string_view word, KeyWord& out, std::string& error) {
    out = KeyWord{};
    // More than 4 characters, so that a bare "Alt+" is looked up whole, not as an empty key name.
    if (word.size() > 4 && SameWord(word.substr(0, 4), "Alt+")) {
        out.alt = true;
        word.remove_prefix(4);
    }
    if (PcKeyByName(word, out.key)) return true;
    error = "unknown key '" + std::string(word) + "'";
    return false;
}

std::string_view UseName(KeyUse use) {
    // Anything but Fullscreen comes out as the screenshot action, so Game and None must not get
    // here; TargetName deals with Game first.
    return use == KeyUse::Fullscreen ? FullscreenAction : ScreenshotAction;
}

std::string TargetName(KeyTarget t) {
    if (t.use == KeyUse::Game) return std::string(PcKeyName(t.key));
    return std::string(UseName(t.use));
}

bool TargetByName(std::string_view what, KeyTarget& target) {
    if (SameWord(what, FullscreenAction)) {
        target = KeyTarget{KeyUse::Fullscreen, {}};
        return true;
    }
    if (SameWord(what, ScreenshotAction)) {
        target = KeyTarget{KeyUse::Screenshot, {}};
        return true;
    }
    // Set before the lookup, so `target` is changed even when the name is unknown; callers go by
    // the result alone.
    target.use = KeyUse::Game;
    return PcKeyByName(what, target.key);
}

}  // namespace

KeyMap::KeyMap() {
    for (int i = 0; i < 256; ++i) {
        PcKey key = PcKey::FromIndex(i);
        // Every named key starts as itself; the lines after the loop then overwrite the few that
        // have window actions, so they must come later.
        if (!PcKeyName(key).empty()) plain_[i] = KeyTarget{KeyUse::Game, key};
    }
    plain_[F11.Index()] = KeyTarget{KeyUse::Fullscreen, {}};
    alt_[Enter.Index()] = KeyTarget{KeyUse::Fullscreen, {}};
    alt_[KPEnter.Index()] = KeyTarget{KeyUse::Fullscreen, {}};
    plain_[F12.Index()] = KeyTarget{KeyUse::Screenshot, {}};
    plain_[PrintScreen.Index()] = KeyTarget{KeyUse::Screenshot, {}};
}

KeyTarget KeyMap::WithAlt(PcKey host) const {
    const KeyTarget& chord = alt_[host.Index()];
    // Without a chord of its own, a key pressed with Alt gives what it gives alone.
    return chord.use != KeyUse::None ? chord : plain_[host.Index()];
}

void KeyMap::Unbind(KeyTarget target) {
    // Goes through all the slots, since several keys may give the same target.
    for (int i = 0; i < 256; ++i) {
        if (plain_[i] == target) {
            PcKey own = PcKey::FromIndex(i);
            // A key a window action lets go of is its own key again.
            bool action = target.use != KeyUse::Game;
            plain_[i] = action ? KeyTarget{KeyUse::Game, own} : KeyTarget{};
        }
        if (alt_[i] == target) alt_[i] = KeyTarget{};
    }
}

bool KeyMap::Bind(std::string_view what, std::string_view keys, std::string& error) {
    if (SameWord(what, LettersLine)) {
        std::vector<std::string_view> words = SplitKeys(keys);
        // For this line, too, an empty value means the default, which is label.
        if (words.empty() || (words.size() == 1 && SameWord(words[0], "label"))) {
            lettersByLabel_ = true;
            return true;
        }
        if (words.size() == 1 && SameWord(words[0], "position")) {
            lettersByLabel_ = false;
            return true;
        }
        error = Quoted(keys) + " is none of label or position";
        return false;
    }
    KeyTarget target;
    if (!TargetByName(what, target)) {
        error = Quoted(what) + " is neither a PC key nor fullscreen or screenshot";
        return false;
    }
    std::vector<std::string_view> texts = SplitKeys(keys);
    if (texts.empty()) {
        BindDefault(target);
        return true;
    }
    // With the list emptied, the rest of the function only unbinds the target. This must come
    // after the empty test above, where an empty list means the default.
    if (texts.size() == 1 && SameWord(texts[0], NoKeys)) texts.clear();
    std::vector<KeyWord> words;
    for (std::string_view text : texts) {
        if (SameWord(text, NoKeys)) {
            error = Quoted(text) + " stands alone: no key gives " + TargetName(target);
            return false;
        }
        KeyWord word;
        if (!ParseKeyWord(text, word, error)) return false;
        if (word.alt && target.use == KeyUse::Game) {
            error = Quoted(text) +
                    ": Alt+KEY only for fullscreen and screenshot (the game sees Alt itself)";
            return false;
        }
        words.push_back(word);
    }
    // All further changes go to this copy, so a conflict at the third key also undoes the first
    // two.
    KeyMap next = *this;
    // A line replaces the target's old keys, it does not add to them.
    next.Unbind(target);
    for (const KeyWord& w : words) {
        int i = w.key.Index();
        KeyTarget& slot = w.alt ? next.alt_[i] : next.plain_[i];
        bool& given = w.alt ? next.altExplicit_[i] : next.explicit_[i];
        bool actionHolds = slot.use == KeyUse::Fullscreen || slot.use == KeyUse::Screenshot;
        // A default window action is protected even when no line set it: F11 can't become a game
        // key while it gives fullscreen, but a key that merely gives itself can be taken. The last
        // test lets the same key stand twice in one line.
        if ((given || actionHolds) && slot.use != KeyUse::None && !(slot == target)) {
            error = std::string(w.alt ? "Alt+" : "") + std::string(PcKeyName(w.key)) +
                    " already gives " + TargetName(slot);
            return false;
        }
        slot = target;
        given = true;
    }
    *this = next;
    return true;
}

// As if no line had named `target`: the keys that lines gave it do their
// own jobs again, and the keys that give it by default give it, but for
// those a line gave to something else.
void KeyMap::BindDefault(KeyTarget target) {
    // Built once, on the first call, and only read afterwards.
    static const KeyMap defaults;
    for (int i = 0; i < 256; ++i) {
        for (bool alt : {false, true}) {
            KeyTarget& slot = alt ? alt_[i] : plain_[i];
            bool& given = alt ? altExplicit_[i] : explicit_[i];
            const KeyTarget& was = alt ? defaults.alt_[i] : defaults.plain_[i];
            // First the target lets go of the slot, which clears its mark; only then can the test
            // below see that it is free. After "fullscreen = F5", an empty value makes F5 itself
            // again and gives F11 back to fullscreen.
            if (slot == target) {
                slot = was;
                given = false;
            }
            if (was == target && !given) slot = target;
        }
    }
}

std::string KeyMap::Describe(std::string_view what) const {
    if (SameWord(what, LettersLine)) return lettersByLabel_ ? "label" : "position";
    KeyTarget target;
    // An unknown name gives an empty string, unlike a known target without keys, which gives
    // "none".
    if (!TargetByName(what, target)) return {};
    std::string text;
    auto add = [&text](std::string_view prefix, PcKey key) {
        if (!text.empty()) text += ", ";
        text += prefix;
        text += PcKeyName(key);
    };
    // Plain keys first, then the Alt chords, each in index order. The commas are separators to
    // SplitKeys, so Bind can read the list back.
    for (int i = 0; i < 256; ++i)
        if (plain_[i] == target) add("", PcKey::FromIndex(i));
    for (int i = 0; i < 256; ++i)
        if (alt_[i] == target) add("Alt+", PcKey::FromIndex(i));
    return text.empty() ? std::string(NoKeys) : text;
}
