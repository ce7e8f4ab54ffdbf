// SPDX-License-Identifier: MIT
// Draws Zelkaroo's title picture, zelkaroo.002: a neon sunset over a grid
// floor, the name in bold rounded chrome letters, a worm of the game's red
// and yellow crawling towards a pill, and a line of text in the game's own
// font. Everything is computed here from a handful of numbers, so the
// picture is ours and the same on every run.
//
// The scene is worked out in true colour on a square-pixel canvas of
// 320 x 240 (what the VGA's 320 x 200 looks like on a 4:3 screen, where
// every pixel is 1.2 times as tall as it is wide), 16 samples per pixel, and
// then reduced to 256 colours for the PCX.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "font_sheet.h"
#include "pcx_file.h"
#include "png_file.h"
#include "quantise.h"

namespace {

constexpr int Width = 320;
constexpr int Height = 200;
constexpr double Aspect = 1.2;  // display height of one picture row, in pixel widths
constexpr double Horizon = 150.0;
constexpr double Pi = 3.14159265358979323846;

struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    return a * (1 - t) + b * t;
}
uint8_t ToByte(double v) {
    return static_cast<uint8_t>(std::min(255.0, std::floor(std::clamp(v, 0.0, 255.0) + 0.5)));
}
double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
double Smooth(double e0, double e1, double v) {
    const double t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

struct Stop {
    double at;
    Rgb colour;
};

Rgb Gradient(const std::vector<Stop>& stops, double at) {
    if (at <= stops.front().at) return stops.front().colour;
    for (size_t k = 1; k < stops.size(); ++k) {
        if (at <= stops[k].at) {
            const double t = (at - stops[k - 1].at) / (stops[k].at - stops[k - 1].at);
            return Mix(stops[k - 1].colour, stops[k].colour, t);
        }
    }
    return stops.back().colour;
}

// A small deterministic generator for the stars (the same on every host).
struct Lcg {
    uint32_t state;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

// ---------------------------------------------------------------------------
// Sky, sun, mountains and the grid floor.

std::vector<double> MakeStars() {
    std::vector<double> stars(Width * Height, 0.0);
    Lcg random{20240601u};
    for (int k = 0; k < 90; ++k) {
        const int x = static_cast<int>(random.Next() * Width);
        const int y = static_cast<int>(random.Next() * random.Next() * 100);
        const double light = 0.35 + 0.65 * random.Next();
        stars[y * Width + x] = std::max(stars[y * Width + x], light);
    }
    return stars;
}

double MountainTop(double x) {
    // Two ridges that leave the middle low, so the sun shows between them.
    const double side = Smooth(40, 130, std::abs(x - 160));
    const double ridge = 7 * std::sin(x * 0.045 + 1.3) + 4 * std::sin(x * 0.13 + 0.4) +
                         2.2 * std::sin(x * 0.31 + 2.1);
    return Horizon - 3 - side * (14 + ridge);
}

Rgb Sky(double y) {
    static const std::vector<Stop> stops = {{0, {10, 6, 42}},      {55, {40, 12, 88}},
                                            {100, {120, 28, 128}}, {132, {226, 70, 120}},
                                            {146, {255, 150, 96}}, {150, {255, 196, 120}}};
    return Gradient(stops, y);
}

Rgb Sun(double x, double y, bool& hit) {
    constexpr double cx = 160, cy = 112, radius = 50;
    const double d = std::hypot(x - cx, y - cy);
    hit = false;
    if (d > radius) return {};
    // Bands cut out of the lower half, wider towards the horizon.
    const double below = y - (cy - 6);
    if (below > 0) {
        const double period = 9.0;
        const double gap = 1.0 + below / 14.0;
        if (std::fmod(below, period) < gap) return {};
    }
    hit = true;
    static const std::vector<Stop> stops = {
        {cy - radius, {255, 246, 150}}, {cy, {255, 160, 70}}, {cy + radius, {255, 60, 130}}};
    return Gradient(stops, y);
}

double Glow(double distance, double reach) {
    return std::exp(-distance / reach);
}

Rgb Floor(double x, double y) {
    const double depth = y - Horizon;  // 0 at the horizon, 90 at the bottom
    static const std::vector<Stop> stops = {
        {0, {70, 14, 80}}, {12, {30, 6, 52}}, {90, {10, 2, 24}}};
    Rgb c = Gradient(stops, depth);
    // Perspective: a floor line at distance z appears at depth h / z.
    constexpr double h = 900.0;
    constexpr double scroll = 0.35;  // where the rows of the grid begin
    const double z = h / std::max(depth, 0.01);
    double across = 1e9;
    for (int k = 0; k < 40; ++k) {
        const double rowZ = 7.0 * (k + scroll);
        across = std::min(across, std::abs(depth - h / rowZ));
    }
    // Lines into the distance: world x = (x - 160) * z / f, every 3 units.
    constexpr double f = 190.0;
    constexpr double spacing = 3.0;
    const double worldX = (x - 160) * z / f;
    const double cell = worldX / spacing - std::floor(worldX / spacing + 0.5);
    const double along = std::abs(cell) * spacing * f / z;  // back to screen units
    // Nearer lines are drawn wider.
    const double line = std::min(across, along) / (0.7 + depth / 90.0);
    const double fade = Smooth(0, 30, depth);
    const Rgb neon{255, 60, 210};
    c = c + neon * (Clamp01(1.2 - line) * (0.35 + 0.65 * fade));
    c = c + neon * (0.35 * Glow(line, 2.5) * fade);
    c = c + Rgb{255, 120, 140} * (0.5 * Glow(depth, 4));  // haze on the horizon
    return c;
}

Rgb Background(double x, double y, const std::vector<double>& stars) {
    if (y >= Horizon) return Floor(x, y);
    Rgb c = Sky(y);
    const int px = std::clamp(static_cast<int>(x), 0, Width - 1);
    const int py = std::clamp(static_cast<int>(y / Aspect), 0, Height - 1);
    c = c + Rgb{255, 240, 255} * (stars[py * Width + px] * (1 - Smooth(40, 110, y)));
    bool onSun = false;
    const Rgb sun = Sun(x, y, onSun);
    const double fromSun = std::hypot(x - 160, y - 112);
    c = c + Rgb{255, 90, 120} * (0.45 * Glow(std::max(0.0, fromSun - 50), 22));
    if (onSun) c = sun;
    const double top = MountainTop(x);
    if (y > top) {
        const double rim = Glow(y - top, 1.5);
        c = Mix(Rgb{34, 8, 56}, Rgb{20, 4, 40}, Smooth(top, Horizon, y)) + Rgb{255, 80, 200} * rim;
    }
    return c;
}

// ---------------------------------------------------------------------------
// The name: letters as strokes of a round pen, in a box of their own.

struct Segment {
    double x0, y0, x1, y1;
};

double SegmentDistance(const Segment& s, double x, double y) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? Clamp01(((x - s.x0) * dx + (y - s.y0) * dy) / length2) : 0;
    return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

// Strokes in the unit box (0..1 across, 0..1 down); arcs become short segments.
using Strokes = std::vector<Segment>;

void Arc(Strokes& s, double cx, double cy, double rx, double ry, double from, double to) {
    constexpr int steps = 12;
    for (int k = 0; k < steps; ++k) {
        const double a0 = from + (to - from) * k / steps;
        const double a1 = from + (to - from) * (k + 1) / steps;
        s.push_back({cx + rx * std::cos(a0), cy + ry * std::sin(a0), cx + rx * std::cos(a1),
                     cy + ry * std::sin(a1)});
    }
}

Strokes LetterStrokes(char letter) {
    Strokes s;
    switch (letter) {
        case 'Z':
            s = {{0, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 1}};
            break;
        case 'E':
            s = {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0.5, 0.78, 0.5}, {0, 1, 1, 1}};
            break;
        case 'L':
            s = {{0, 0, 0, 1}, {0, 1, 1, 1}};
            break;
        case 'K':
            s = {{0, 0, 0, 1}, {1, 0, 0.02, 0.58}, {0.38, 0.38, 1, 1}};
            break;
        case 'A':
            s = {{0, 1, 0, 0.42}, {1, 0.42, 1, 1}, {0, 0.66, 1, 0.66}};
            Arc(s, 0.5, 0.42, 0.5, 0.42, Pi, 2 * Pi);
            break;
        case 'R':
            s = {{0, 1, 0, 0}, {0, 0, 0.55, 0}, {0.55, 0.54, 0, 0.54}, {0.5, 0.54, 1, 1}};
            Arc(s, 0.55, 0.27, 0.45, 0.27, -Pi / 2, Pi / 2);
            break;
        case 'O':
            s = {{0, 0.36, 0, 0.64}, {1, 0.36, 1, 0.64}};
            Arc(s, 0.5, 0.36, 0.5, 0.36, Pi, 2 * Pi);
            Arc(s, 0.5, 0.64, 0.5, 0.36, 0, Pi);
            break;
        default:
            break;
    }
    return s;
}

struct Logo {
    std::vector<Strokes> letters;  // in canvas units
    double top, bottom, pen;
};

Logo MakeLogo() {
    const std::string name = "ZELKAROO";
    Logo logo;
    logo.pen = 5.2;  // half the stroke width
    const double letterW = 27, letterH = 44, gap = 9;
    const double total = name.size() * letterW + (name.size() - 1) * gap;
    const double left = (320 - total) / 2;
    logo.top = 16;
    logo.bottom = logo.top + letterH;
    for (size_t k = 0; k < name.size(); ++k) {
        Strokes strokes = LetterStrokes(name[k]);
        const double x0 = left + k * (letterW + gap);
        for (Segment& seg : strokes) {
            seg = {x0 + seg.x0 * letterW, logo.top + seg.y0 * letterH, x0 + seg.x1 * letterW,
                   logo.top + seg.y1 * letterH};
        }
        logo.letters.push_back(strokes);
    }
    return logo;
}

double LogoDistance(const Logo& logo, double x, double y) {
    double d = 1e9;
    for (const Strokes& letter : logo.letters) {
        for (const Segment& seg : letter) d = std::min(d, SegmentDistance(seg, x, y));
    }
    return d;
}

// Chrome: sky-bright above a sharp dark "horizon" line, sunset below it,
// and a tube's shading across the stroke.
Rgb LogoFill(const Logo& logo, double y, double d) {
    const double v = (y - (logo.top - logo.pen)) / (logo.bottom - logo.top + 2 * logo.pen);
    static const std::vector<Stop> stops = {{0.00, {255, 255, 255}}, {0.40, {120, 210, 255}},
                                            {0.50, {40, 50, 150}},   {0.51, {120, 20, 110}},
                                            {0.60, {255, 90, 170}},  {1.00, {255, 230, 120}}};
    const Rgb base = Gradient(stops, v);
    const double across = d / logo.pen;
    const double tube = std::sqrt(std::max(0.0, 1 - across * across));
    return base * (0.55 + 0.45 * tube) + Rgb{255, 255, 255} * (0.35 * std::pow(tube, 12));
}

Rgb DrawLogo(const Logo& logo, double x, double y, Rgb under) {
    if (y < logo.top - 20 || y > logo.bottom + 20) return under;
    const double outline = 2.2;
    const double shadow = LogoDistance(logo, x - 3, y - 4);
    Rgb c = under;
    c = c +
        Rgb{120, 220, 255} * (0.35 * Glow(std::max(0.0, LogoDistance(logo, x, y) - logo.pen), 5));
    if (shadow < logo.pen + outline) c = c * 0.35;
    const double d = LogoDistance(logo, x, y);
    if (d < logo.pen + outline) c = Rgb{18, 4, 40};
    if (d < logo.pen) c = LogoFill(logo, y, d);
    return c;
}

// ---------------------------------------------------------------------------
// The worm and the pills, lit from the upper left.

struct Ball {
    double x, y, r;
    Rgb colour;
};

Rgb Shade(const Rgb& colour, double nx, double ny) {
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    const double lx = -0.45, ly = -0.6, lz = 0.66;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    // Highlight: the half vector between light and viewer.
    const double hx = lx, hy = ly, hz = lz + 1, hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double shine = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 24);
    return colour * (0.3 + 0.8 * diffuse) + Rgb{255, 255, 255} * (0.7 * shine);
}

// The game's worm colours: red to yellow and back, 32 steps.
Rgb WormColour(int k) {
    const int step = k % 32;
    const double t = step < 16 ? step / 15.0 : (31 - step) / 15.0;
    return Mix(Rgb{250, 30, 20}, Rgb{255, 235, 40}, t);
}

std::vector<Ball> MakeWorm() {
    std::vector<Ball> worm;
    constexpr int count = 30;
    for (int k = 0; k < count; ++k) {
        const double t = k / double(count - 1);  // tail 0 .. head 1
        const double x = 40 + 178 * t;
        const double y = 206 + 10 * std::sin(2 * Pi * 1.25 * t + 0.6) - 6 * t;
        const double r = 5.0 + 4.2 * std::pow(t, 1.5);
        worm.push_back({x, y, r, WormColour(3 * k)});
    }
    return worm;
}

Rgb DrawBall(const Ball& ball, double x, double y, Rgb under) {
    const double d = std::hypot(x - ball.x, y - ball.y);
    if (d > ball.r + 1.1) return under;
    if (d > ball.r) return Rgb{40, 0, 20};
    return Shade(ball.colour, (x - ball.x) / ball.r, (y - ball.y) / ball.r);
}

Rgb DrawEyes(const Ball& head, double x, double y, const Rgb& under) {
    const double ex[2] = {head.x + 1.5, head.x + 6.0};
    const double ey = head.y - 3.4;
    Rgb c = under;
    for (double cx : ex) {
        const double d = std::hypot((x - cx) / 2.6, (y - ey) / 3.3);
        if (d < 1.25) c = Rgb{30, 0, 20};
        if (d < 1.0) c = Rgb{255, 255, 255};
        if (std::hypot(x - (cx + 1.0), y - (ey + 0.6)) < 1.5) c = Rgb{10, 0, 30};
    }
    // A grin under the eyes.
    const double smile = std::hypot(x - (head.x + 4.5), (y - (head.y + 0.5)) * 1.2);
    if (smile > 3.2 && smile < 4.4 && y > head.y + 1.4) c = Rgb{90, 0, 30};
    return c;
}

struct Pill {
    double x, y, r, angle;  // r: half the thickness; the body is 2r long between the caps
};

Rgb DrawPill(const Pill& pill, double x, double y, Rgb under) {
    const double ax = std::cos(pill.angle), ay = std::sin(pill.angle);
    const Segment axis{pill.x - ax * pill.r, pill.y - ay * pill.r, pill.x + ax * pill.r,
                       pill.y + ay * pill.r};
    const double d = SegmentDistance(axis, x, y);
    Rgb c = under + Rgb{255, 255, 255} * (0.25 * Glow(std::max(0.0, d - pill.r), 3));
    if (d > pill.r + 1) return c;
    if (d > pill.r) return Rgb{30, 0, 30};
    const double along = (x - pill.x) * ax + (y - pill.y) * ay;
    const Rgb colour = along < 0 ? Rgb{235, 40, 50} : Rgb{236, 236, 240};
    // Shade as a cylinder (and as a ball on the caps).
    const double t = std::clamp(((x - axis.x0) * ax + (y - axis.y0) * ay) / (2 * pill.r), 0.0, 1.0);
    const double cx = axis.x0 + t * 2 * pill.r * ax, cy = axis.y0 + t * 2 * pill.r * ay;
    return Shade(colour, (x - cx) / pill.r, (y - cy) / pill.r);
}

// ---------------------------------------------------------------------------

struct Scene {
    std::vector<double> stars = MakeStars();
    Logo logo = MakeLogo();
    std::vector<Ball> worm = MakeWorm();
    std::vector<Pill> pills = {
        {258, 199, 5.5, -0.5}, {88, 170, 3.2, 0.4}, {226, 164, 2.6, 1.1}, {132, 184, 3.8, -1.2}};
};

Rgb Sample(const Scene& scene, double x, double y) {
    Rgb c = Background(x, y, scene.stars);
    if (y > Horizon) {
        // Soft shadows on the floor under the worm.
        for (const Ball& b : scene.worm) {
            const double d = std::hypot((x - b.x - 2) / b.r, (y - b.y - b.r * 0.8) / (b.r * 0.45));
            if (d < 1.3) c = c * (0.55 + 0.45 * Smooth(0.6, 1.3, d));
        }
    }
    for (const Pill& pill : scene.pills) c = DrawPill(pill, x, y, c);
    for (const Ball& b : scene.worm) c = DrawBall(b, x, y, c);
    c = DrawEyes(scene.worm.back(), x, y, c);
    return DrawLogo(scene.logo, x, y, c);
}

RgbImage Render(const Scene& scene) {
    RgbImage image{Width, Height, std::vector<uint8_t>(Width * Height * 3)};
    constexpr int n = 4;
    for (int py = 0; py < Height; ++py) {
        for (int px = 0; px < Width; ++px) {
            Rgb sum;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    const double x = px + (sx + 0.5) / n;
                    const double y = (py + (sy + 0.5) / n) * Aspect;
                    sum = sum + Sample(scene, x, y);
                }
            }
            sum = sum * (1.0 / (n * n));
            uint8_t* out = &image.rgb[(py * Width + px) * 3];
            out[0] = ToByte(sum.r);
            out[1] = ToByte(sum.g);
            out[2] = ToByte(sum.b);
        }
    }
    return image;
}

// A line in the game's font, centred, in a vertical ramp with a dark shadow.
void DrawCaption(RgbImage& image, const FontBytes& font, const std::string& text, int y,
                 const Rgb& top, const Rgb& bottom) {
    const int x0 = (Width - static_cast<int>(text.size()) * 8) / 2;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < text.size(); ++k) {
            for (int r = 0; r < GlyphRows; ++r) {
                const uint8_t bits = font[static_cast<uint8_t>(text[k]) * GlyphRows + r];
                for (int i = 0; i < 8; ++i) {
                    if (!(bits & (0x80 >> i))) continue;
                    const int x = x0 + static_cast<int>(k) * 8 + i + (pass == 0 ? 1 : 0);
                    const int yy = y + r + (pass == 0 ? 1 : 0);
                    if (x < 0 || x >= Width || yy < 0 || yy >= Height) continue;
                    const Rgb c = pass == 0 ? Rgb{16, 0, 36} : Mix(top, bottom, r / 15.0);
                    uint8_t* out = &image.rgb[(yy * Width + x) * 3];
                    out[0] = ToByte(c.r);
                    out[1] = ToByte(c.g);
                    out[2] = ToByte(c.b);
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Draws Zelkaroo's title picture (zelkaroo.002, a 320 x 200 256-colour PCX) from\n"
        "nothing but this program, with a caption in the game's font.",
        "zelkaroo_titleart"};
    std::string output, fontPath, pngPath;
    app.add_option("-o,--output", output, "The PCX to write")->required();
    app.add_option("--font", fontPath, "The game's font file, for the caption")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("--png", pngPath, "Also write the picture as a PNG");
    CLI11_PARSE(app, argc, argv);

    std::string error;
    std::vector<uint8_t> fontFile;
    if (!ReadWholeFile(fontPath, fontFile, error)) {
        std::fprintf(stderr, "zelkaroo_titleart: error: %s\n", error.c_str());
        return 1;
    }
    if (fontFile.size() < 4096) {
        std::fprintf(stderr, "zelkaroo_titleart: error: %s is not a 4096-byte font file\n",
                     fontPath.c_str());
        return 1;
    }
    FontBytes font{};
    std::copy_n(fontFile.begin(), font.size(), font.begin());

    const Scene scene;
    RgbImage rgb = Render(scene);
    DrawCaption(rgb, font, "EAT.  GROW.  WOBBLE.", 58, Rgb{255, 255, 255}, Rgb{120, 220, 255});
    const IndexedImage picture = Quantise(rgb, 256);
    if (!WriteWholeFile(output, EncodePcx(picture), error) ||
        (!pngPath.empty() && !WritePalettedPng(pngPath, picture, error))) {
        std::fprintf(stderr, "zelkaroo_titleart: error: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
