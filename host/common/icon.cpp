// SPDX-License-Identifier: MIT
// The game's icon (see icon.h). Everything is in a unit square, x to the
// right and y down; the pixels are 4 x 4 samples each.
#include "host/common/icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Draws one picture in two ways from the same constants: DrawIcon makes pixels, IconSvg makes
// text. DrawIcon builds a Shapes once, then asks Sample for the colour at sixteen points in each
// pixel and averages them. Sample tests the shapes from front to back and stops at the first hit,
// while IconSvg writes them from back to front, since later SVG elements cover earlier ones. Some
// numbers stand as literals in both halves, among them the eye radii, the 0.02 outline and the
// grid rows, so a change to one needs the same change in the other.
constexpr double Pi = 3.14159265358979323846;

// Channels run on a 0..255 scale but are not held to it: sums and highlights may go beyond, and
// ToByte clamps at the very end.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
// t is not clamped here, so callers keep it within 0..1: 0 gives a, 1 gives b.
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    return a * (1 - t) + b * t;
}

// The tile: a rounded square, the sky above its horizon, the floor below.
constexpr double Margin = 0.02, Corner = 0.2, Horizon = 0.7;
const Rgb SkyTop{18, 8, 58}, SkyLow{150, 34, 130}, FloorNear{26, 4, 46}, Neon{255, 60, 210};

bool InTile(double x, double y) {
    const double lo = Margin + Corner, hi = 1 - Margin - Corner;
    // The distance from the point to the inner rectangle 0.22..0.78, zero on an axis where the
    // point lies within it. At (0.05, 0.05) both are 0.17 and the hypotenuse 0.24 exceeds Corner,
    // so the point is outside; at (0.05, 0.5) only dx counts and it is inside.
    const double dx = std::max({lo - x, 0.0, x - hi}), dy = std::max({lo - y, 0.0, y - hi});
    return std::hypot(dx, dy) <= Corner;
}

// The floor's grid: rows closer together towards the horizon, lines fanning
// out from the vanishing point.
bool OnGrid(double x, double y) {
    const double depth = y - Horizon;
    for (double row : {0.03, 0.09, 0.19}) {
        if (std::abs(depth - row) < 0.012) return true;
    }
    for (int k = -3; k <= 3; ++k) {
        // At the bottom edge depth is 0.3 and the lines stand 0.72 apart; at depth 0.1 they stand
        // 0.24 apart, and at the horizon all seven meet at 0.5.
        const double at = 0.5 + k * 0.45 * depth / 0.3 * 1.6;
        if (std::abs(x - at) < 0.012 + 0.02 * depth) return true;
    }
    return false;
}

Rgb SkyAt(double y) {
    // The min holds rows below the horizon at SkyLow, as DrawIcon asks for every row, the floor's
    // too. The power keeps the upper sky dark: halfway down, the mix is about 0.33 and not 0.5.
    return Mix(SkyTop, SkyLow, std::pow(std::min(y, Horizon) / Horizon, 1.6));
}

// `sky` is SkyAt(y), which the caller works out once a row.
Rgb Backdrop(double x, double y, Rgb sky) {
    if (y < Horizon) return sky;
    // The floor fades to FloorNear within 0.1 below the horizon and stays there; the min stops Mix
    // from running past its end colour.
    return OnGrid(x, y) ? Neon
                        : Mix(Rgb{70, 14, 80}, FloorNear, std::min(1.0, (y - Horizon) / 0.1));
}

// The worm: balls along three quarters of a circle, the tail small, the head
// big, in the game's colours from red to yellow and back.
struct Ball {
    double x, y, r;
    Rgb colour;
};

constexpr int WormBalls = 13;

Rgb WormColour(int k) {
    const int step = k % 32;
    // Steps 0..15 climb from red to yellow and 16..31 come back, so 15 and 16 are both full
    // yellow. WormBall moves 5 steps a ball: ball 3 is at step 15, yellow, and ball 6 at step 30,
    // nearly red again.
    const double t = step < 16 ? step / 15.0 : (31 - step) / 15.0;
    return Mix(Rgb{250, 30, 20}, Rgb{255, 235, 40}, t);
}

Ball WormBall(int k) {
    const double t = k / double(WormBalls - 1);  // tail 0 .. head 1
    // The angle falls from 171 degrees to -90, so the worm starts at the left and runs over the
    // top and the right to the bottom.
    const double angle = Pi * (0.95 - 1.45 * t);
    const double radius = 0.27 - 0.03 * t;
    // The sine is subtracted because y grows downwards. The head, at -90 degrees with radius 0.24,
    // lands at (0.5, 0.74) and is 0.125 in size.
    return {0.5 + radius * std::cos(angle), 0.5 - radius * std::sin(angle), 0.06 + 0.065 * t,
            WormColour(5 * k)};
}

// Lit from the upper left, as the title picture's worm.
Rgb Shade(const Rgb& colour, double nx, double ny) {
    // nx and ny are the offset from the centre in radii, and nz completes them to a unit normal on
    // the half sphere facing the viewer. The max keeps rounding at the rim from giving the root a
    // negative number.
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    // The light's direction is already about one unit long, so it is used without normalising;
    // change its parts together.
    const double lx = -0.45, ly = -0.6, lz = 0.66;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    // The half vector between the light and a viewer straight ahead on z, hence lz + 1; it isn't
    // of unit length, so the next line divides by hl.
    const double hx = lx, hy = ly, hz = lz + 1, hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double h = std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl);
    const double h3 = h * h * h, h6 = h3 * h3, h12 = h6 * h6;
    const double shine = h12 * h12;  // h to the 24th
    return colour * (0.35 + 0.75 * diffuse) + Rgb{255, 255, 255} * (0.7 * shine);
}

// The pill in the middle of the curl: red and white halves, lying aslant.
constexpr double PillX = 0.5, PillY = 0.5, PillHalf = 0.075, PillRadius = 0.06, PillAngle = -0.6;
const Rgb PillRed{235, 40, 50}, PillWhite{236, 236, 240}, Outline{40, 0, 20};

const double PillAxisX = std::cos(PillAngle), PillAxisY = std::sin(PillAngle);

double PillDistance(double x, double y, double& along) {
    const double ax = PillAxisX, ay = PillAxisY;
    // `along` goes back to the caller unclamped, as its sign tells which half of the pill the
    // point is in. Only the copy t is clamped, which makes the nearest point stay on the segment
    // and gives the pill round ends.
    along = (x - PillX) * ax + (y - PillY) * ay;
    const double t = std::clamp(along, -PillHalf, PillHalf);
    return std::hypot(x - (PillX + t * ax), y - (PillY + t * ay));
}

// The head's eyes look ahead along the curl.
void EyeCentres(const Ball& head, double (&ex)[2], double (&ey)[2]) {
    const double t = 1.0;
    // The same angle as WormBall gives the head at t = 1; if the curl changes there, it must
    // change here too.
    const double angle = Pi * (0.95 - 1.45 * t);
    // The angle shrinks towards the head, so forward is a quarter turn less: at the head -90
    // becomes -180 degrees, which points left.
    const double forward = angle - Pi / 2;  // the direction the worm crawls
    for (int i = 0; i < 2; ++i) {
        const double side = forward + (i == 0 ? 0.75 : -0.75);
        ex[i] = head.x + 0.5 * head.r * std::cos(side);
        ey[i] = head.y - 0.5 * head.r * std::sin(side);
    }
}

double Length(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// The shapes from the top down: the eyes, the worm's balls from the head
// back, the pill, the backdrop. The first one that covers a sample gives
// its colour.
struct Shapes {
    Ball balls[WormBalls];
    double ex[2], ey[2];
    Shapes() {
        for (int k = 0; k < WormBalls; ++k) balls[k] = WormBall(k);
        // Needs the balls filled in first, as the eyes are placed from the head, the last ball.
        EyeCentres(balls[WormBalls - 1], ex, ey);
    }
};

bool EyeColour(const Shapes& shapes, double x, double y, Rgb& c) {
    for (int i = 0; i < 2; ++i) {
        const double r = Length(x - shapes.ex[i], y - shapes.ey[i]);
        if (r >= 0.042) continue;
        // Pupil, white and dark rim by distance from the eye's centre; c is written only on a hit,
        // here and in the other shape tests.
        c = r < 0.016 ? Rgb{10, 0, 30} : r < 0.032 ? Rgb{255, 255, 255} : Rgb{30, 0, 20};
        return true;
    }
    return false;
}

bool WormColourAt(const Shapes& shapes, double x, double y, Rgb& c) {
    // From the head to the tail, so where balls overlap the one nearer the head wins, its outline
    // included; that dark ring is what parts neighbouring balls.
    for (int k = WormBalls - 1; k >= 0; --k) {
        const Ball& b = shapes.balls[k];
        const double r = Length(x - b.x, y - b.y);
        if (r >= b.r + 0.02) continue;
        // Inside the ball r < b.r, so the offsets divided by b.r stay within the unit circle, as
        // Shade needs.
        c = r < b.r ? Shade(b.colour, (x - b.x) / b.r, (y - b.y) / b.r) : Outline;
        return true;
    }
    return false;
}

bool PillColour(double x, double y, Rgb& c) {
    double along = 0;
    const double d = PillDistance(x, y, along);
    if (d >= PillRadius + 0.02) return false;
    if (d >= PillRadius) {
        c = Outline;
        return true;
    }
    const double t = std::clamp(along, -PillHalf, PillHalf);
    // The normal is taken from the nearest point of the pill's segment, so the sides are shaded
    // like a cylinder and the ends like half balls.
    const double cx = PillX + t * PillAxisX, cy = PillY + t * PillAxisY;
    c = Shade(along < 0 ? PillRed : PillWhite, (x - cx) / PillRadius, (y - cy) / PillRadius);
    return true;
}

// One sample: colour and whether it is inside the tile.
Rgb Sample(const Shapes& shapes, double x, double y, const Rgb& sky, bool& inside) {
    inside = InTile(x, y);
    if (!inside) return {};
    Rgb c;
    // The order of these calls is the stacking order: || stops at the first shape that covers the
    // sample.
    if (EyeColour(shapes, x, y, c) || WormColourAt(shapes, x, y, c) || PillColour(x, y, c))
        return c;
    return Backdrop(x, y, sky);
}

uint32_t ToByte(double v) {
    return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

std::vector<uint32_t> DrawIcon(int size) {
    // The pixels start at zero, which is fully transparent, so those outside the tile need no
    // write. The casts come before the product so that it is not worked out in int.
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    const Shapes shapes;
    constexpr int n = 4;
    for (int py = 0; py < size; ++py) {
        Rgb sky[n];
        // These heights must match y in the sample loop below, which picks its entry with s / n.
        for (int s = 0; s < n; ++s) sky[s] = SkyAt((py + (s + 0.5) / n) / size);
        for (int px = 0; px < size; ++px) {
            Rgb sum;
            int covered = 0;
            for (int s = 0; s < n * n; ++s) {
                // s % n is the sample's column and s / n its row: s = 6 is column 2, row 1, at
                // 0.625 and 0.375 of the pixel.
                const double x = (px + (s % n + 0.5) / n) / size;
                const double y = (py + (s / n + 0.5) / n) / size;
                bool inside = false;
                const Rgb c = Sample(shapes, x, y, sky[s / n], inside);
                // Samples off the tile are left out of the sum, not added as black, which would
                // darken the rounded corners.
                if (!inside) continue;
                sum = sum + c;
                ++covered;
            }
            if (covered == 0) continue;
            // Divided by the covered samples, not by 16: the colour is not premultiplied, and
            // alpha alone carries the coverage. With 8 of 16 covered, alpha is 127.5, rounded to
            // 128.
            sum = sum * (1.0 / covered);
            const uint32_t alpha = ToByte(255.0 * covered / (n * n));
            pixels[static_cast<size_t>(py) * size + px] =
                alpha << 24 | ToByte(sum.r) << 16 | ToByte(sum.g) << 8 | ToByte(sum.b);
        }
    }
    return pixels;
}

// ---------------------------------------------------------------------------
// The SVG: the same shapes at 256 units, the shading as gradients.

namespace {

constexpr double Units = 256;

std::string Hex(Rgb c) {
    // Just room for #, six digits and the closing zero; ToByte's clamp keeps each channel to two
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", ToByte(c.r), ToByte(c.g), ToByte(c.b));
    return text;
}

std::string Number(double v) {
    char text[32];
    // Takes unit-square values and scales them itself: Horizon, 0.7, is written as 179.20. Values
    // already in SVG units must not pass through here.
    std::snprintf(text, sizeof text, "%.2f", v * Units);
    return text;
}

std::string Circle(double x, double y, double r, const std::string& fill) {
    return "  <circle cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"" + Number(r) +
           "\" fill=\"" + fill + "\"/>\n";
}

// A ball's shading: bright towards the light, dark at the rim.
std::string BallGradient(const std::string& id, const Rgb& colour) {
    return "    <radialGradient id=\"" + id +
           "\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"0.3\" fy=\"0.25\">\n"
           "      <stop offset=\"0\" stop-color=\"" +
           Hex(colour * 0.6 + Rgb{255, 255, 255} * 0.4) +
           "\"/>\n"
           "      <stop offset=\"0.35\" stop-color=\"" +
           Hex(colour) +
           "\"/>\n"
           "      <stop offset=\"1\" stop-color=\"" +
           Hex(colour * 0.4) + "\"/>\n    </radialGradient>\n";
}

std::string TileAndFloor() {
    std::string s = "  <g clip-path=\"url(#tile)\">\n";
    s += "  <rect x=\"0\" y=\"0\" width=\"256\" height=\"256\" fill=\"url(#sky)\"/>\n";
    // The rectangle and the outer fan lines run past the picture; the tile's clip path cuts them
    // off.
    s += "  <rect x=\"0\" y=\"" + Number(Horizon) +
         "\" width=\"256\" height=\"256\" fill=\"url(#floor)\"/>\n";
    // Twice the 0.012 that OnGrid allows on either side of a line. The strokes keep this width,
    // while OnGrid's fan lines widen a little towards the viewer.
    s += "  <g stroke=\"" + Hex(Neon) + "\" stroke-width=\"" + Number(0.024) + "\">\n";
    for (double row : {0.03, 0.09, 0.19}) {
        s += "    <line x1=\"0\" y1=\"" + Number(Horizon + row) + "\" x2=\"256\" y2=\"" +
             Number(Horizon + row) + "\"/>\n";
    }
    for (int k = -3; k <= 3; ++k) {
        const double at = 0.5 + k * 0.45 * 1.6;  // where OnGrid's lines meet the bottom
        s += "    <line x1=\"" + Number(0.5) + "\" y1=\"" + Number(Horizon) + "\" x2=\"" +
             Number(at) + "\" y2=\"" + Number(1.0) + "\"/>\n";
    }
    s += "  </g>\n  </g>\n";
    return s;
}

std::string Pill() {
    const double degrees = PillAngle * 180 / Pi;
    // A rectangle with corner radius r, lengthened by r at each end so that its round ends are
    // centred on the ends of PillDistance's segment. Growing it by 0.02 widens it evenly all
    // round, which makes the outline.
    auto capsule = [&](double grow, const std::string& fill) {
        const double r = PillRadius + grow, half = PillHalf + r;
        return "    <rect x=\"" + Number(PillX - half) + "\" y=\"" + Number(PillY - r) +
               "\" width=\"" + Number(2 * half) + "\" height=\"" + Number(2 * r) + "\" rx=\"" +
               Number(r) + "\" fill=\"" + fill + "\"/>\n";
    };
    char rotate[64];
    // The capsules are written level and turned about the pill's centre. SVG wants degrees, and
    // its positive turn is clockwise with y down, the same sense as PillAxisX and PillAxisY.
    std::snprintf(rotate, sizeof rotate, "rotate(%.2f %.2f %.2f)", degrees, PillX * Units,
                  PillY * Units);
    return std::string("  <g transform=\"") + rotate + "\">\n" + capsule(0.02, Hex(Outline)) +
           capsule(0, "url(#pill)") + capsule(0, "url(#pillShade)") + "  </g>\n";
}

}  // namespace

std::string IconSvg() {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 256 256\">\n  <defs>\n"
        "    <clipPath id=\"tile\"><rect x=\"" +
        Number(Margin) + "\" y=\"" + Number(Margin) + "\" width=\"" + Number(1 - 2 * Margin) +
        "\" height=\"" + Number(1 - 2 * Margin) + "\" rx=\"" + Number(Corner) +
        "\"/></clipPath>\n"
        "    <linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" +
        Number(Horizon) + "\" gradientUnits=\"userSpaceOnUse\">\n";
    // SVG blends linearly between stops, so five of them follow SkyAt's power curve: exact at each
    // stop, straight in between.
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        char offset[16];
        std::snprintf(offset, sizeof offset, "%.2f", t);
        s += std::string("      <stop offset=\"") + offset + "\" stop-color=\"" +
             Hex(Mix(SkyTop, SkyLow, std::pow(t, 1.6))) + "\"/>\n";
    }
    // The pill's two stops at the same offset, 0.5, make a hard edge between red and white, where
    // `along` is 0 in the pixel version.
    s += "    </linearGradient>\n"
         "    <linearGradient id=\"floor\" x1=\"0\" y1=\"" +
         Number(Horizon) + "\" x2=\"0\" y2=\"" + Number(Horizon + 0.1) +
         "\" gradientUnits=\"userSpaceOnUse\">\n"
         "      <stop offset=\"0\" stop-color=\"" +
         Hex(Rgb{70, 14, 80}) + "\"/>\n      <stop offset=\"1\" stop-color=\"" + Hex(FloorNear) +
         "\"/>\n    </linearGradient>\n"
         "    <linearGradient id=\"pill\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">\n"
         "      <stop offset=\"0.5\" stop-color=\"" +
         Hex(PillRed) + "\"/>\n      <stop offset=\"0.5\" stop-color=\"" + Hex(PillWhite) +
         "\"/>\n    </linearGradient>\n"
         "    <linearGradient id=\"pillShade\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
         "      <stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.45\"/>\n"
         "      <stop offset=\"0.4\" stop-color=\"#ffffff\" stop-opacity=\"0\"/>\n"
         "      <stop offset=\"1\" stop-color=\"#000000\" stop-opacity=\"0.5\"/>\n"
         "    </linearGradient>\n";
    // The ids ball0 to ball12 must match the url(#ball...) fills written below.
    for (int k = 0; k < WormBalls; ++k)
        s += BallGradient("ball" + std::to_string(k), WormBall(k).colour);
    s += "  </defs>\n";
    s += TileAndFloor();
    s += Pill();
    // From the tail to the head, each outline just before its ball, so that it covers the balls
    // already painted, as WormColourAt's order does.
    for (int k = 0; k < WormBalls; ++k) {
        const Ball b = WormBall(k);
        s += Circle(b.x, b.y, b.r + 0.02, Hex(Outline));
        s += Circle(b.x, b.y, b.r, "url(#ball" + std::to_string(k) + ")");
    }
    double ex[2], ey[2];
    EyeCentres(WormBall(WormBalls - 1), ex, ey);
    // The largest circle first: each smaller one leaves a ring of the one beneath, with the same
    // radii as EyeColour.
    for (int i = 0; i < 2; ++i) {
        s += Circle(ex[i], ey[i], 0.042, Hex(Rgb{30, 0, 20}));
        s += Circle(ex[i], ey[i], 0.032, "#ffffff");
        s += Circle(ex[i], ey[i], 0.016, Hex(Rgb{10, 0, 30}));
    }
    s += "</svg>\n";
    return s;
}
