// SPDX-License-Identifier: MIT
// Composing a frame of play in DrawBuffer: the score strip and its glow, the
// tail erase, the body, the collision test, the way the frame reaches the
// screen (straight, or bent through WaveBuffer), and the red death flash.
//
// Only what changes is redrawn. Walls and body are told apart by colour
// index alone: 32..63 on the backdrop is a wall, 64..95 in the frame is the
// body, 96..106 the harmless neck, 128..143 the pill.
#include "program/game/frame.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "numeric/real48.h"
#include "program/game/game.h"
#include "program/game/pills.h"
#include "program/game/startup.h"
#include "program/game/worm.h"
#include "program/text/text.h"

bool Crashed = false;
uint8_t WavePhase = 0;

namespace {

constexpr uint16_t ScoreStripBytes = 8000;  // rows 0..24
constexpr int StartLength = 20;
constexpr int Width = 320;

// Offset of a pixel inside a buffer, y * 320 + x as the game's 16-bit
// arithmetic forms it (the value of RowOffset[y] + x, without reading past
// the table for a row that cannot occur). Positions of the worm stay well
// inside the walls, so the plus of five pixels around one never leaves the
// buffer.
inline int PixelOffset(int x, int y) {
    return static_cast<uint16_t>(y * Width + x);
}

inline uint8_t BodyColour(int k) {
    return static_cast<uint8_t>(64 + (k % 32) + (k <= 10 ? 32 : 0));
}

// The glow's area (it reads the ring of pixels around it too).
constexpr int GlowLeft = 275, GlowRight = 318, GlowTop = 4, GlowBottom = 21;
constexpr int GlowColumns = GlowRight - GlowLeft + 1, GlowRows = GlowBottom - GlowTop + 1;

// The finished strip, rows 0..24 with the score and its glow, is a pure
// function of the backdrop's strip (built once at start-up), the score and
// the text settings; the score changes in few frames. The last one is kept
// with what it was made from, and a frame with the same inputs copies it.
struct StripMemo {
    bool valid = false;
    int score = 0;
    FontKind kind = 0;
    uint16_t fontBlock = 0;
    BufferSegment draw = 0, backdrop = 0;
    uint8_t ramp[16] = {};
    uint8_t style[4] = {};
    TextPosition cursor;
    uint8_t strip[ScoreStripBytes];
};
StripMemo LastStrip;

// Within a stretch of play only the frame's own steps draw into DrawBuffer:
// the pill, the tail erase and the body. While none of them has reached
// rows 0..24 since the strip was last put there, the strip is still in
// place and a frame with the same inputs leaves it. A point of the trail
// that reaches the rows keeps the strip copied every frame for as long as
// the point can be in the trail (it moves one place a frame).
struct StripKeeping {
    bool inPlace = false;  // DrawBuffer's rows 0..24 are LastStrip's
    uint64_t frame = 0;    // DrawScore calls in this stretch
    uint64_t copyUntil = 0;
};
StripKeeping Keeping;

// The first row below the strip that a plus around a point may reach.
constexpr int BelowStrip = ScoreStripBytes / Width;

// A plus around the point stays in rows 25..199, away from both edges.
bool ClearOfStrip(TrailPoint p) {
    return p.x >= 1 && p.x <= Width - 2 && p.y >= BelowStrip + 1 && p.y <= 198;
}

// The capsule, 5 x 10 from its top left (and the one erased when eaten).
bool PillClearOfStrip() {
    return PillY >= BelowStrip && PillY + 9 <= 199 && PillX + 4 <= Width - 1;
}

void StripReached() {
    Keeping.copyUntil = Keeping.frame + TrailPoints + 2;
}

bool StripMemoFits(int score, FontKind kind) {
    return LastStrip.valid && LastStrip.score == score && LastStrip.kind == kind &&
           LastStrip.fontBlock == FontBlock && LastStrip.draw == DrawBuffer &&
           LastStrip.backdrop == BackdropBuffer &&
           std::memcmp(LastStrip.ramp, ColorRamp, sizeof LastStrip.ramp) == 0 &&
           std::memcmp(LastStrip.style, TextStyle, sizeof LastStrip.style) == 0;
}

// Every pixel waits for the one above it and the one to its left, so taken
// strictly column by column the pass is one long chain. Any order that keeps
// those two before each pixel gives the very same picture: this one goes
// diagonal by diagonal, and the pixels of one diagonal do not wait for each
// other.
void GlowPass(uint8_t* corner, int columns = GlowColumns, int rows = GlowRows) {
    for (int d = 0; d < columns + rows - 1; ++d) {
        const int first = d < columns ? 0 : d - columns + 1;
        const int last = d < rows ? d : rows - 1;
        for (int i = first; i <= last; ++i) {
            uint8_t* p = corner + i * Width + (d - i);
            const unsigned s = (p[-1] + p[1] + p[-Width] + p[Width]) & 0xFFFF;
            unsigned v = s / 4;
            v -= v != 0;
            *p = static_cast<uint8_t>(v);
        }
    }
}

// The glow's inputs (its area and the ring around it) and its result, as
// the last score left them. A pixel's glow depends on the inputs above and
// to the left of it and on those one step right of and below it, never on
// any further right or down: where a new score changes the inputs only from
// some column (or row) on, the glow two columns (rows) before that is the
// last one's, and only the rest is worked out again, in the same order.
constexpr int BoxColumns = GlowColumns + 2, BoxRows = GlowRows + 2;
struct GlowMemo {
    bool valid = false;
    uint8_t before[BoxRows][BoxColumns] = {};
    uint8_t after[GlowRows][GlowColumns] = {};
};
GlowMemo LastGlow;

void GlowAgain(uint8_t* picture) {
    uint8_t* box = picture + (GlowTop - 1) * Width + GlowLeft - 1;
    uint8_t* corner = box + Width + 1;
    int left = 0, top = 0;  // the first column and row of the box that changed
    if (LastGlow.valid) {
        left = BoxColumns;
        top = BoxRows;
        for (int r = 0; r < BoxRows; ++r) {
            const uint8_t* row = box + r * Width;
            if (std::memcmp(row, LastGlow.before[r], BoxColumns) == 0) continue;
            top = std::min(top, r);
            for (int c = 0; c < left; ++c) {
                if (row[c] != LastGlow.before[r][c]) {
                    left = c;
                    break;
                }
            }
        }
    }
    for (int r = 0; r < BoxRows; ++r) std::memcpy(LastGlow.before[r], box + r * Width, BoxColumns);
    const int fromColumn = std::max(0, left - 2), fromRow = std::max(0, top - 2);
    if (LastGlow.valid) {
        for (int y = 0; y < GlowRows; ++y) {
            const int kept = y < fromRow ? GlowColumns : std::min(fromColumn, GlowColumns);
            std::memcpy(corner + y * Width, LastGlow.after[y], static_cast<size_t>(kept));
        }
    }
    if (fromColumn < GlowColumns && fromRow < GlowRows)
        GlowPass(corner + fromRow * Width + fromColumn, GlowColumns - fromColumn,
                 GlowRows - fromRow);
    for (int y = 0; y < GlowRows; ++y)
        std::memcpy(LastGlow.after[y], corner + y * Width, GlowColumns);
    LastGlow.valid = true;
}

}  // namespace

void FrameLoad() {
    Crashed = false;
    WavePhase = 0;
    LastStrip.valid = false;
    LastGlow.valid = false;
    Keeping = StripKeeping{};
}

void PlayStretchBegins() {
    Keeping = StripKeeping{};
    for (const TrailPoint& p : Trail) {
        if (!ClearOfStrip(p)) StripReached();
    }
}

void DrawScore() {
    // The digits of WormLength - 20 (0 while the worm is still shorter),
    // padded with zeros to four characters.
    int score = WormLength - StartLength;
    if (score < 0) score = 0;
    const FontKind kind = GameFontKind();
    // The newest point is drawn from this frame on, the pill as it is now
    // was drawn or erased in the last frame or will be in this one.
    ++Keeping.frame;
    if (!ClearOfStrip(Trail[0]) || !PillClearOfStrip()) StripReached();
    if (DrawBuffer != VgaScreen && StripMemoFits(score, kind)) {
        if (!Keeping.inPlace || Keeping.frame <= Keeping.copyUntil)
            std::memcpy(BufferBytes(DrawBuffer), LastStrip.strip, ScoreStripBytes);
        Keeping.inPlace = true;
        TextCursor = LastStrip.cursor;
        return;
    }
    // What the strip is made from, before the text moves the cursor.
    LastStrip.valid = false;
    Keeping.inPlace = false;
    LastStrip.score = score;
    LastStrip.kind = kind;
    std::memcpy(LastStrip.ramp, ColorRamp, sizeof LastStrip.ramp);
    std::memcpy(LastStrip.style, TextStyle, sizeof LastStrip.style);
    CopyBytes(BackdropBuffer, DrawBuffer, 0, ScoreStripBytes);
    char digits[8];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + score % 10);
        score /= 10;
    } while (score > 0);
    while (length < 4) digits[length++] = '0';
    char text[8];
    for (int k = 0; k < length; ++k) text[k] = digits[length - 1 - k];
    // ColorRamp is all 0 during play (the game setup set it): black digits
    // on the top wall, at (276, 5) for the four characters.
    SetTextPos(static_cast<uint16_t>(300 - 6 * length), 5);
    DrawText(std::string_view(text, static_cast<size_t>(length)), kind, DrawBuffer);
    GlowAgain(BufferBytes(DrawBuffer));
    LastStrip.fontBlock = FontBlock;
    LastStrip.draw = DrawBuffer;
    LastStrip.backdrop = BackdropBuffer;
    LastStrip.cursor = TextCursor;
    std::memcpy(LastStrip.strip, BufferBytes(DrawBuffer), ScoreStripBytes);
    LastStrip.valid = true;
    Keeping.inPlace = DrawBuffer != VgaScreen;
}

// In place, x outer: the left and upper neighbours are already the new
// values, the right and lower ones still the old. Rebuilt every frame from
// the restored strip, so the halo never accumulates.
void ScoreGlow() {
    GlowPass(BufferBytes(DrawBuffer) + GlowTop * Width + GlowLeft);
}

// The point just behind this frame's body: the last frame's last point when
// the length did not change. While the worm grows it is the same point each
// frame, already removed. Runs after the pill is drawn, so it can cut a hole
// into the pill for one frame, as it always did.
void TailErase() {
    const TrailPoint tail = Trail[WormLength];
    const int p = PixelOffset(tail.x, tail.y);
    const uint8_t* backdrop = BufferBytes(BackdropBuffer);
    uint8_t* frame = BufferBytes(DrawBuffer);
    for (int d : {0, -1, 1, -Width, Width}) frame[p + d] = backdrop[p + d];
}

// Newest point first, so where pluses overlap the older point stays on top,
// and the body covers the pill. This is the one part of a frame that grows
// with the worm (up to 1498 points), so it is written for speed: the middle
// row of a plus goes out as a 2-byte and a 1-byte store, nothing is read
// back (a read of a byte the last plus has just stored waits for that
// store). The bytes that result are exactly those of five single writes,
// point by point.
void DrawBody() {
    uint8_t* frame = BufferBytes(DrawBuffer);
    const uint8_t* trail = reinterpret_cast<const uint8_t*>(Trail);
    auto plus = [frame, trail](int k, uint32_t colour) {
        const uint8_t* point = trail + sizeof(TrailPoint) * k;
        const int x = LoadLe16(point);
        uint8_t* p = frame + PixelOffset(x, point[2]);
        const auto pair = static_cast<uint16_t>(colour * 0x0101u);
        p[-Width] = static_cast<uint8_t>(colour);
        std::memcpy(p - 1, &pair, 2);
        p[1] = static_cast<uint8_t>(colour);
        p[Width] = static_cast<uint8_t>(colour);
    };
    const int length = WormLength;
    int k = 0;
    for (; k < length && k <= 10; ++k) plus(k, BodyColour(k));
    for (; k < length; ++k) plus(k, 64 + (k & 31));
}

// The head's rounded position, not drawn yet: two byte reads replace any
// geometry. The body beyond the neck kills; a wall kills even under the
// body; the pill never does.
void CheckCollision() {
    const int p = PixelOffset(RoundToInt(WormX.Value()), RoundToInt(WormY.Value()));
    const uint8_t drawn = BufferBytes(DrawBuffer)[p];
    const uint8_t ground = BufferBytes(BackdropBuffer)[p];
    if (drawn >= 64 && drawn <= 95) Crashed = true;
    if (ground >= 32 && ground <= 63) Crashed = true;
}

// Wave mode bends each row sideways by the table entry of its phase into
// WaveBuffer, which is then copied to the screen; the pixels a shift
// uncovers keep what WaveBuffer held from earlier frames. The phase runs on
// from game to game and is never reset.
//
// The rows go to the screen once, bent there directly: only the columns a
// shift can ever uncover (as far in from either edge as the largest shift
// of the table) are read from WaveBuffer, and only those are kept up to
// date in it. The screen gets the very pixels of the bend and the copy, and
// is charged one whole picture, as the copy was.
namespace {

// Bytes at either end of a row that the short path keeps in WaveBuffer.
constexpr int WaveBand = 16;

// Whether two buffers' 64000 bytes lie apart in the machine's memory.
bool Apart(BufferSegment a, BufferSegment b) {
    const uint32_t x = uint32_t{a} << 4, y = uint32_t{b} << 4;
    return x >= y ? x - y >= PictureBytes : y - x >= PictureBytes;
}

// Sixteen bytes through a register. A move of a fixed length the compiler
// would make a string move or a library call, both several times slower for
// a row than these loads and stores.
inline void Move16(uint8_t* to, const uint8_t* from) {
    typedef uint8_t Lane __attribute__((vector_size(WaveBand)));
    Lane v;
    std::memcpy(&v, from, WaveBand);
    std::memcpy(to, &v, WaveBand);
}

// Shifts of at most WaveBand: the band of WaveBuffer that shows first, then
// the frame's row over it in sixteen-byte pieces (the last one placed flush
// with the row's end). The bent row's bytes in either band go to WaveBuffer
// from where they came, never read back from the screen. Any column of the
// bent row kept there is what the bend left in WaveBuffer, so keeping more
// than the shifts need changes nothing.
void BendRowsShort(const uint8_t* frame, uint8_t* wave, uint8_t* screen) {
    constexpr int Middle = Width - WaveBand;
    static_assert(Middle % WaveBand == 0);
    for (int r = 0; r < 200; ++r) {
        const int s = WaveTable[(WavePhase + r) % 64];
        const uint8_t* from = frame + r * Width;
        uint8_t* kept = wave + r * Width;
        uint8_t* out = screen + r * Width;
        if (s >= 0) {
            Move16(out, kept);
            for (int i = 0; i < Middle; i += WaveBand) Move16(out + s + i, from + i);
            Move16(out + Middle, from + Middle - s);
            Move16(kept + s, from);
            Move16(kept + Middle, from + Middle - s);
        } else {
            Move16(out + Middle, kept + Middle);
            for (int i = 0; i < Middle; i += WaveBand) Move16(out + i, from - s + i);
            Move16(out + Middle + s, from + Middle);
            Move16(kept, from - s);
            Move16(kept + Middle + s, from + Middle);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define ZELKAROO_WIDE_BEND 1
// The same bend with 32-byte moves, for processors that have them: the
// bands are 32 bytes wide (more of the bent row kept, which changes
// nothing) and a row is 13 stores instead of 23.
typedef uint8_t WideLane __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline void Move32(uint8_t* to,
                                                                  const uint8_t* from) {
    WideLane v;
    std::memcpy(&v, from, sizeof v);
    std::memcpy(to, &v, sizeof v);
}

__attribute__((target("avx2"))) void BendRowsWide(const uint8_t* frame, uint8_t* wave,
                                                  uint8_t* screen) {
    constexpr int Band = 32, Middle = Width - Band;
    static_assert(Middle % Band == 0);
    for (int r = 0; r < 200; ++r) {
        const int s = WaveTable[(WavePhase + r) % 64];
        const uint8_t* from = frame + r * Width;
        uint8_t* kept = wave + r * Width;
        uint8_t* out = screen + r * Width;
        if (s >= 0) {
            Move32(out, kept);
            for (int i = 0; i < Middle; i += Band) Move32(out + s + i, from + i);
            Move32(out + Middle, from + Middle - s);
            Move32(kept + s, from);
            Move32(kept + Middle, from + Middle - s);
        } else {
            Move32(out + Middle, kept + Middle);
            for (int i = 0; i < Middle; i += Band) Move32(out + i, from - s + i);
            Move32(out + Middle + s, from + Middle);
            Move32(kept, from - s);
            Move32(kept + Middle + s, from + Middle);
        }
    }
}

bool WideMovesHere() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#endif

void BendRows(int edge, const uint8_t* frame, uint8_t* wave, uint8_t* screen) {
    const bool wholeRows = 2 * edge >= Width;
    for (int r = 0; r < 200; ++r) {
        const int s = WaveTable[(WavePhase + r) % 64];
        const uint8_t* from = frame + r * Width;
        uint8_t* kept = wave + r * Width;
        uint8_t* out = screen + r * Width;
        if (s >= Width || s <= -Width) {
            std::memmove(out, kept, Width);
            continue;
        }
        // The library's block move, called rather than inlined (memmove, not
        // memcpy): for these short moves of varying length an inlined string
        // move is several times slower.
        if (s >= 0) {
            std::memmove(out + s, from, static_cast<size_t>(Width - s));
            std::memmove(out, kept, static_cast<size_t>(s));
        } else {
            std::memmove(out, from - s, static_cast<size_t>(Width + s));
            std::memmove(out + Width + s, kept + Width + s, static_cast<size_t>(-s));
        }
        // The kept columns from the frame's row where the shift covers them
        // (|s| <= edge <= Width / 2 here: one edge band is covered whole),
        // not read back from the screen just written.
        if (wholeRows) {
            std::memmove(kept, out, Width);
        } else if (s >= 0) {
            if (s < edge) std::memmove(kept + s, from, static_cast<size_t>(edge - s));
            std::memmove(kept + Width - edge, from + Width - edge - s, static_cast<size_t>(edge));
        } else {
            std::memmove(kept, from - s, static_cast<size_t>(edge));
            if (-s < edge)
                std::memmove(kept + Width - edge, from + Width - edge - s,
                             static_cast<size_t>(edge + s));
        }
    }
}

}  // namespace

void ShowFrame() {
    if (!WaveMode) {
        CopyBuffer(DrawBuffer, VgaScreen);
        return;
    }
    int edge = 0;
    for (int16_t shift : WaveTable) edge = std::max(edge, shift < 0 ? -shift : int{shift});
    edge = std::min(edge, Width);
    const uint8_t* frame = BufferBytes(DrawBuffer);
    uint8_t* wave = BufferBytes(WaveBuffer);
    uint8_t* screen = BufferBytes(VgaScreen);
    if (edge <= WaveBand && Apart(DrawBuffer, VgaScreen) && Apart(WaveBuffer, VgaScreen) &&
        Apart(DrawBuffer, WaveBuffer)) {
#ifdef ZELKAROO_WIDE_BEND
        if (WideMovesHere()) {
            BendRowsWide(frame, wave, screen);
        } else {
            BendRowsShort(frame, wave, screen);
        }
#else
        BendRowsShort(frame, wave, screen);
#endif
    } else {
        BendRows(edge, frame, wave, screen);
    }
    WavePhase = static_cast<uint8_t>((WavePhase + 1) % 64);
    DisplayWritten(PictureBytes);
}

// The last frame stays on the screen; only the worm's colours change: first
// toward pure red one step per pass, then from red down to black.
void DeathFlash() {
    for (int pass = 0; pass < 64; ++pass) {
        for (int i = 64; i <= 127; ++i) {
            uint8_t red, green, blue;
            GetDacEntry(static_cast<uint8_t>(i), red, green, blue);
            if (red < 63) ++red;
            if (green > 0) --green;
            if (blue > 0) --blue;
            SetDacEntry(static_cast<uint8_t>(i), red, green, blue);
        }
        Delay(5);
    }
    for (int j = 0; j < 64; ++j) {
        for (int i = 64; i <= 127; ++i)
            SetDacEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(63 - j), 0, 0);
        Delay(5);
    }
}
