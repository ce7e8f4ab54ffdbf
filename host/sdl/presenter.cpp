// SPDX-License-Identifier: MIT
// The two ways of putting the picture into the window (see presenter.h).
#include "host/sdl/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Whether the machine has a GPU the desktop can draw with: a DRM render node.
// Without one, OpenGL is itself a software rasterizer that takes a tenth of a
// second to start and then draws this small picture no faster than the CPU
// path, which starts in a few milliseconds.
bool HaveRenderNode() {
#ifdef __linux__
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
#else
    return true;
#endif
}

// Changed rows closer than this are sent as one rectangle.
constexpr int ChangedRowsGap = 8;

SDL_Rect ToSdl(const ScreenRect& r) {
    return SDL_Rect{r.x, r.y, r.width, r.height};
}

// Our scaler into the window's own surface (shared memory with the X server).
class SurfacePresenter final : public Presenter {
  public:
    SurfacePresenter(SDL_Window* window, const PresentSettings& settings)
        : window_(window), settings_(settings), scale_(ScaleFunctionFor(settings.scaler)) {}

    // The surface must hold 0x00RRGGBB or 0xAARRGGBB pixels, as the picture.
    bool Open() {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return false;
        Uint32 format = surface->format->format;
        if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_SetError("window surface of format %s", SDL_GetPixelFormatName(format));
            return false;
        }
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window_);
        return true;
    }

    bool Show(const uint32_t* pixels, int width, int height, bool relayout) override {
        // A resized window has a new surface; SDL hands it out here.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->format->BytesPerPixel != 4) return false;
        // The surface is in the window's pixels (its drawable).
        WindowPixels window{0, 0, surface->w, surface->h};
        SDL_GetWindowSize(window_, &window.width, &window.height);
        ScreenRect rect = PlaceScreenInWindow(window, settings_.integerScale, width, height).screen;
        bool full = relayout || surface != surface_ || !(rect == rect_) || width != lastWidth_ ||
                    height != lastHeight_;
        surface_ = surface;
        rect_ = rect;
        SourcePicture picture{pixels, width, height};
        // Only the rows where the picture changed are scaled and sent: in
        // play that is the worm's head and tail, the pill and the score.
        std::vector<RowSpan> rows = full ? std::vector<RowSpan>{RowSpan{0, height}}
                                         : ChangedRows(picture, last_.data(), ChangedRowsGap);
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        if (full) SDL_FillRect(surface, nullptr, 0);
        auto* base = static_cast<uint32_t*>(surface->pixels);
        size_t pitch = static_cast<size_t>(surface->pitch) / sizeof(uint32_t);
        TargetPixels target{base + static_cast<size_t>(rect.y) * pitch + rect.x, rect.width,
                            rect.height, pitch};
        std::vector<SDL_Rect> dirty;
        for (const RowSpan& span : rows) {
            RowSpan to = TargetRowsOf(span.begin, span.end, height, rect.height);
            scale_(picture, target, to.begin, to.end);
            dirty.push_back(SDL_Rect{rect.x, rect.y + to.begin, rect.width, to.end - to.begin});
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        last_.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
        lastWidth_ = width;
        lastHeight_ = height;
        if (full) return SDL_UpdateWindowSurface(window_) == 0;
        if (dirty.empty()) return true;
        return SDL_UpdateWindowSurfaceRects(window_, dirty.data(),
                                            static_cast<int>(dirty.size())) == 0;
    }

    bool VSync() const override { return false; }
    std::string Name() const override { return "surface"; }

  private:
    SDL_Window* window_;
    PresentSettings settings_;
    ScaleFunction scale_;
    SDL_Surface* surface_ = nullptr;
    ScreenRect rect_;
    std::vector<uint32_t> last_;  // the picture now in the surface
    int lastWidth_ = 0, lastHeight_ = 0;
};

// SDL's renderer scales a texture of the picture.
class RendererPresenter final : public Presenter {
  public:
    RendererPresenter(SDL_Window* window, const PresentSettings& settings)
        : window_(window), settings_(settings) {}
    ~RendererPresenter() override {
        if (crt_) SDL_DestroyTexture(crt_);
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
    }

    bool Open() {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) return false;
        // Where a GPU draws, presents wait for the display's refresh; the
        // window starts them just ahead of it. SDL's software renderer only
        // imitates vsync by sleeping after its own drawing, which would put
        // every present late: it keeps the window's own beat instead.
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) name_ = info.name ? info.name : "?";
        bool gpu = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        vsync_ = gpu && SDL_RenderSetVSync(renderer_, 1) == 0;
        if (vsync_ && SDL_GetRendererInfo(renderer_, &info) == 0)
            vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return true;
    }

    bool Show(const uint32_t* pixels, int width, int height, bool /*relayout*/) override {
        if (width != textureWidth_ || height != textureHeight_ || !texture_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!texture_) return false;
            // Nearest here; sharp then smooths a whole-number upscale of it.
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            textureWidth_ = width;
            textureHeight_ = height;
        }
        SDL_UpdateTexture(texture_, nullptr, pixels, width * int(sizeof(uint32_t)));
        // The renderer draws in the window's pixels, more than its size on a
        // scaled desktop.
        WindowPixels window;
        SDL_GetWindowSize(window_, &window.width, &window.height);
        if (SDL_GetRendererOutputSize(renderer_, &window.drawableWidth, &window.drawableHeight) !=
            0)
            window.drawableWidth = window.drawableHeight = 0;
        SDL_Rect dest =
            ToSdl(PlaceScreenInWindow(window, settings_.integerScale, width, height).screen);
        SDL_Texture* shown = texture_;
        if (settings_.scaler != Scaler::Nearest) shown = Prescaled(width, height, dest);
        // The back buffer's content is undefined after a present: all of it
        // is drawn every time.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (settings_.scaler != Scaler::Crt)
            SDL_RenderCopy(renderer_, shown, nullptr, &dest);
        else if (!CrtLook(pixels, width, height, dest, shown))
            return false;
        SDL_RenderPresent(renderer_);
        return true;
    }

    // The CRT look on the renderer: the sharp picture, then the look's
    // weights (scale.h's, of a flat grey picture: 128 is a weight of 1) laid
    // over it by a blend that doubles their product, dst * 2 * weight / 255.
    // A renderer without such blends (SDL's software renderer) gets our own
    // scaler's picture instead, whole at every present.
    bool CrtLook(const uint32_t* pixels, int width, int height, const SDL_Rect& dest,
                 SDL_Texture* sharp) {
        if (dest.w <= 0 || dest.h <= 0) return true;
        bool sameSize = crt_ && dest.w == crtWidth_ && dest.h == crtHeight_ &&
                        width == crtPictureWidth_ && height == crtPictureHeight_;
        if (!sameSize && !MakeCrtTexture(width, height, dest)) return false;
        if (crtWeights_) {
            SDL_RenderCopy(renderer_, sharp, nullptr, &dest);
            SDL_RenderCopy(renderer_, crt_, nullptr, &dest);
            return true;
        }
        void* locked = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(crt_, nullptr, &locked, &pitch) != 0) return false;
        ScaleCrt({pixels, width, height},
                 {static_cast<uint32_t*>(locked), dest.w, dest.h,
                  static_cast<size_t>(pitch) / sizeof(uint32_t)},
                 0, dest.h);
        SDL_UnlockTexture(crt_);
        SDL_RenderCopy(renderer_, crt_, nullptr, &dest);
        return true;
    }

    bool MakeCrtTexture(int width, int height, const SDL_Rect& dest) {
        if (crt_) SDL_DestroyTexture(crt_);
        crt_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 dest.w, dest.h);
        if (!crt_) return false;
        crtWidth_ = dest.w;
        crtHeight_ = dest.h;
        crtPictureWidth_ = width;
        crtPictureHeight_ = height;
        SDL_SetTextureScaleMode(crt_, SDL_ScaleModeNearest);
        SDL_BlendMode twiceTheProduct = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        crtWeights_ = SDL_SetTextureBlendMode(crt_, twiceTheProduct) == 0;
        if (!crtWeights_) return true;
        std::vector<uint32_t> flat(static_cast<size_t>(width) * static_cast<size_t>(height),
                                   0xFF808080u);
        std::vector<uint32_t> weights(static_cast<size_t>(dest.w) * static_cast<size_t>(dest.h));
        ScaleCrt({flat.data(), width, height},
                 {weights.data(), dest.w, dest.h, static_cast<size_t>(dest.w)}, 0, dest.h);
        return SDL_UpdateTexture(crt_, nullptr, weights.data(),
                                 dest.w * static_cast<int>(sizeof(uint32_t))) == 0;
    }

    // Sharp on the GPU: the picture nearest by whole numbers into a texture
    // the renderer then draws linear to the screen's size. Where the
    // renderer has no target textures, nearest it is.
    SDL_Texture* Prescaled(int width, int height, const SDL_Rect& dest) {
        int w = width * std::max(1, dest.w / width), h = height * std::max(1, dest.h / height);
        if (!prescaled_ || w != prescaledWidth_ || h != prescaledHeight_) {
            if (prescaled_) SDL_DestroyTexture(prescaled_);
            prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, w, h);
            if (!prescaled_) return texture_;
            SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
            prescaledWidth_ = w;
            prescaledHeight_ = h;
        }
        if (SDL_SetRenderTarget(renderer_, prescaled_) != 0) return texture_;
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        return prescaled_;
    }

    bool VSync() const override { return vsync_; }
    std::string Name() const override { return name_; }

  private:
    SDL_Window* window_;
    PresentSettings settings_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    SDL_Texture* prescaled_ = nullptr;
    int prescaledWidth_ = 0, prescaledHeight_ = 0;
    // The CRT look: its weights at the screen's size (crtWeights_), or our
    // scaler's whole picture where the renderer cannot blend them.
    SDL_Texture* crt_ = nullptr;
    int crtWidth_ = 0, crtHeight_ = 0, crtPictureWidth_ = 0, crtPictureHeight_ = 0;
    bool crtWeights_ = false;
    bool vsync_ = false;
    std::string name_ = "?";
};

}  // namespace

std::unique_ptr<Presenter> CreatePresenter(SDL_Window* window, const PresentSettings& settings) {
    // A renderer the player asked for by SDL_RENDER_DRIVER is SDL's business;
    // SDL_FRAMEBUFFER_ACCELERATION=0 asks for the window's own surface.
    const char* acceleration = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    bool surfaceAsked = acceleration && std::strcmp(acceleration, "0") == 0;
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && (surfaceAsked || !HaveRenderNode())) {
        // Straight to the window through shared memory, not through OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        auto surface = std::make_unique<SurfacePresenter>(window, settings);
        if (surface->Open()) return surface;
    }
    auto renderer = std::make_unique<RendererPresenter>(window, settings);
    if (renderer->Open()) return renderer;
    return nullptr;
}
